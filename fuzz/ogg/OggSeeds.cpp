// Seeds for the Ogg harness: short tones made with the encoder, mono and stereo, and a cut one.
#include "tests/support/OggEncoder.h"

#include <cstdio>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    using TS50::test::EncodeOgg;
    using TS50::test::SineWave;
    Write(folder + "/mono-8k", EncodeOgg(SineWave(440.0, 0.2, 0.5f, 1, 8000), 1, 8000, 0.0f));
    const std::string stereo = EncodeOgg(SineWave(660.0, 0.3, 0.5f, 2, 22050), 2, 22050, 0.2f);
    Write(folder + "/stereo-22k", stereo);
    Write(folder + "/stereo-cut", stereo.substr(0, stereo.size() * 2 / 3));
    return 0;
}
