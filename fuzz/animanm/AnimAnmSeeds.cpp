// Binary animation files of versions 0, 1 and 2, with and without the old script chunk.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Builds the file in memory: tags are four bare bytes, and strings are a length followed by their
// bytes with no terminator.
struct Writer {
    std::string bytes;
    void Tag(const char* tag) { bytes.append(tag, 4); }
    void Int(int32_t value) {
        // Least significant byte first whatever the host: 258 is written as 02 01 00 00. The
        // unsigned cast keeps the shift well defined for negative values.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    }
    void Float(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        Int(bits);
    }
    void String(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        bytes += text;
    }
};

void Write(const std::string& path, int version, bool script) {
    Writer w;
    w.Tag("ANIM");
    w.Int(0);
    w.Int(version);
    w.String("walker");
    w.String("");
    w.Tag("IMGN");
    for (int v : {0, 0, 64, 32})
        w.Int(v);
    // Only version 1 carries these four floats.
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            w.Float(1.0f);
    w.String("sheet.png");
    w.String("mask.png");
    w.Tag("FRMS");
    w.Int(2);
    for (int f = 0; f < 2; ++f) {
        // The third value is 0 for the first frame and 32 for the second.
        for (int v : {16, 30, 32 * f, 0, 32, 32})
            w.Int(v);
        // Versions above 1 add one float to each frame.
        if (version > 1) w.Float(0.5f);
        for (float v : {f == 0 ? -10000000.0f : 1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f})
            w.Float(v);
        w.String(f == 0 ? "stand" : "step");
        // A count of the records that follow: 0 for the first frame, 1 for the second, which then
        // writes that record.
        w.Int(f);
        if (f == 1) {
            w.Int(1);
            w.Int(2);
            w.String("hand");
        }
    }
    if (script) {
        w.Tag("SCRP");
        w.String("print('old')");
    }
    std::ofstream(path, std::ios::binary) << w.bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    // Three versions, each without and with the script, make six files.
    for (int version : {0, 1, 2}) {
        Write(folder + "/v" + std::to_string(version) + ".anm", version, false);
        Write(folder + "/v" + std::to_string(version) + "-script.anm", version, true);
    }
    return 0;
}
