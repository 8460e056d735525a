// fontconv: converts an outline font (anything FreeType opens) into a ".mvec" vector font.
//
//   fontconv [--codes RANGES] [--embed-cpp FILE] INPUT OUTPUT.mvec
//
// RANGES is a comma-separated list of codes and code ranges ("32-126,160-383,8364"); codes the
// font has no glyph for are left out. --embed-cpp also writes the image as a C++ source that
// defines the built-in face (GetBuiltinFontImage and GetBuiltinFontSize).
//
// Output: little-endian; "MVC4", the glyph count, six zero bytes, then one 18-byte record per
// glyph in code order (code, left, right, top, bottom, advance, path offset) and the paths.
// Lengths are font units times 128 in signed 16 bits, y downward from the baseline; one em is
// kEm font units. Each path is: move, fill style 1 on one side, the outline as lines and
// quadratic curves (cubics split into quadratics), every contour closed, end.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// With the factor of 128, one em is 12800 in the file, so signed 16 bits reach about 2.56 em to
// either side of the origin.
constexpr double kEm = 100.0; // font units per em

const char* const kDefaultCodes =
    "32-126,160-383,8211-8212,8216-8218,8220-8222,8224-8226,8230,8240,8249-8250,"
    "8364,8482";

struct TOptions {
    std::string codes = kDefaultCodes;
    std::string input, output, embedCpp;
};

// Fills a sorted set, which removes duplicates and puts the glyph records in code order. Empty
// parts, as in "32,,65", are skipped, but a list with no code at all is an error.
bool ParseCodes(const std::string& text, std::set<uint32_t>& codes) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty()) continue;
        char* end = nullptr;
        // Base 0 also accepts hexadecimal, as in "0x20-0x7e", and reads a leading zero as octal.
        const unsigned long first = std::strtoul(part.c_str(), &end, 0);
        unsigned long last = first;
        // For "32-126" the first call stops at the dash and this one reads 126 and ends at the
        // terminator. Anything left over fails the check below, as do reversed ranges. The upper
        // limit also bounds the loop.
        if (*end == '-') last = std::strtoul(end + 1, &end, 0);
        if (*end != '\0' || last < first || last > 0x10ffff) return false;
        for (unsigned long c = first; c <= last; ++c)
            codes.insert(static_cast<uint32_t>(c));
    }
    return !codes.empty();
}

// Writes one glyph's path while FreeType walks its outline.
class TPathWriter {
public:
    TPathWriter(double scale, std::vector<uint8_t>& out) : m_scale(scale), m_out(out) {}

    // Starts a contour, after closing the one before it. The fill style is written only after the
    // first move, so it applies to the whole glyph.
    void MoveTo(const FT_Vector& p) {
        CloseContour();
        m_out.push_back(4);
        Point(p);
        if (m_first) {
            m_out.push_back(2); // the glyph's fill style on one side of every edge
            m_out.push_back(1);
            m_first = false;
        }
        m_start = m_pen = Quantise(p);
        m_open = true;
    }
    void LineTo(const FT_Vector& p) {
        m_out.push_back(5);
        Point(p);
        m_pen = Quantise(p);
    }
    void ConicTo(const FT_Vector& c, const FT_Vector& p) {
        m_out.push_back(6);
        Point(c);
        Point(p);
        m_pen = Quantise(p);
    }
    void CubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& p) {
        // Split at the middle and give each half the quadratic that matches its end tangents
        // on average.
        const double p0x = m_penRaw.x, p0y = m_penRaw.y;
        // Halves the curve by repeated midpoints; (mx, my) is the point on it at the middle.
        const double ax = (p0x + c1.x) / 2, ay = (p0y + c1.y) / 2;
        const double bx = (c1.x + c2.x) / 2.0, by = (c1.y + c2.y) / 2.0;
        const double cx = (c2.x + p.x) / 2.0, cy = (c2.y + p.y) / 2.0;
        const double abx = (ax + bx) / 2, aby = (ay + by) / 2, bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
        const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
        auto vec = [](double x, double y) {
            return FT_Vector{FT_Pos(std::lround(x)), FT_Pos(std::lround(y))};
        };
        // Each control point is (3 * (c1 + c2) - start - end) / 4 for its half. On a straight run
        // with x at 0, 40, 80 and 120, the halves meet at 60 and the controls come out at 30 and
        // 90, the middle of each half.
        ConicTo(vec((3 * (ax + abx) - p0x - mx) / 4, (3 * (ay + aby) - p0y - my) / 4), vec(mx, my));
        ConicTo(vec((3 * (bcx + cx) - mx - p.x) / 4, (3 * (bcy + cy) - my - p.y) / 4), p);
    }
    // Has to be called once after the outline has been walked, because the last contour has no
    // following move to close it.
    void Finish() {
        CloseContour();
        m_out.push_back(8);
    }
    // Called after each segment, so that CubicTo still finds the start of its curve here. It needs
    // the unrounded font units, while m_pen is scaled, rounded and flipped.
    void SetRawPen(const FT_Vector& p) { m_penRaw = p; }
    bool Clipped() const { return m_clipped; }

private:
    struct TQ {
        int16_t x, y;
        bool operator!=(const TQ& o) const { return x != o.x || y != o.y; }
    };
    // Limits a value to 16 bits and remembers that it did, since wrapping would throw the point to
    // the opposite side. At a scale of 12.8, 500 becomes 6400, while 3000 would be 38400 and is
    // held at 32767.
    int16_t Scale(double v) {
        const long q = std::lround(v * m_scale);
        if (q < -32768 || q > 32767) m_clipped = true;
        return static_cast<int16_t>(q < -32768 ? -32768 : q > 32767 ? 32767 : q);
    }
    // FreeType's y points up and the file's points down, hence the minus sign.
    TQ Quantise(const FT_Vector& p) { return TQ{Scale(double(p.x)), Scale(-double(p.y))}; }
    void Point(const FT_Vector& p) {
        const TQ q = Quantise(p);
        for (int16_t v : {q.x, q.y}) {
            m_out.push_back(static_cast<uint8_t>(v & 0xff));
            m_out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
        }
    }
    // Adds a line back to the start if the pen is elsewhere. The rounded positions are compared,
    // so a gap that vanishes in rounding does not add a line of no length. Before the first
    // contour it writes nothing.
    void CloseContour() {
        if (m_open && m_pen != m_start) {
            m_out.push_back(5);
            for (int16_t v : {m_start.x, m_start.y}) {
                m_out.push_back(static_cast<uint8_t>(v & 0xff));
                m_out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
            }
        }
        m_open = false;
    }

    double m_scale;
    std::vector<uint8_t>& m_out;
    bool m_first = true, m_open = false, m_clipped = false;
    TQ m_start{0, 0}, m_pen{0, 0};
    FT_Vector m_penRaw{0, 0};
};

// These four functions match FreeType's callback types and pass each segment to the writer given
// as the user pointer. Returning 0 lets the walk go on.
int MoveTo(const FT_Vector* p, void* user) {
    auto* w = static_cast<TPathWriter*>(user);
    w->MoveTo(*p);
    w->SetRawPen(*p);
    return 0;
}
int LineTo(const FT_Vector* p, void* user) {
    auto* w = static_cast<TPathWriter*>(user);
    w->LineTo(*p);
    w->SetRawPen(*p);
    return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* p, void* user) {
    auto* w = static_cast<TPathWriter*>(user);
    w->ConicTo(*c, *p);
    w->SetRawPen(*p);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* user) {
    auto* w = static_cast<TPathWriter*>(user);
    w->CubicTo(*c1, *c2, *p);
    w->SetRawPen(*p);
    return 0;
}

// Writes over two existing bytes, low byte first. Values outside the signed range are held at its
// ends without a message, unlike path points, which set the clipped flag.
void Put16(std::vector<uint8_t>& out, size_t at, long value) {
    const long v = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
    out[at] = static_cast<uint8_t>(v & 0xff);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bounds and advance are already in the file's units, with y downward, so the top of a letter
// above the baseline is negative.
struct TGlyph {
    uint32_t code;
    long left, right, top, bottom, advance;
    std::vector<uint8_t> path;
};

// Builds the whole file in memory. Once FreeType is running, failures only clear ok and fall
// through to the clean-up at the end. A glyph that is missing or has no outline is left out and
// does not fail the conversion.
bool Convert(const TOptions& options, std::vector<uint8_t>& image) {
    std::set<uint32_t> codes;
    if (!ParseCodes(options.codes, codes)) {
        std::cerr << "fontconv: bad code list \"" << options.codes << "\"\n";
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        std::cerr << "fontconv: FreeType did not start\n";
        return false;
    }
    FT_Face face = nullptr;
    bool ok = false;
    if (FT_New_Face(library, options.input.c_str(), 0, &face)) {
        std::cerr << "fontconv: cannot open " << options.input << " as a font\n";
    } else if (!FT_IS_SCALABLE(face)) {
        std::cerr << "fontconv: " << options.input << " has no outlines\n";
    } else {
        ok = true;
        // Takes font units to the file's units: a font of 1000 units per em gets 12.8, one of 2048
        // gets 6.25.
        const double scale = kEm * 128.0 / face->units_per_EM;
        std::vector<TGlyph> glyphs;
        // The two zeros are FreeType's shift and delta, so the callbacks receive the coordinates
        // unchanged.
        const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        for (uint32_t code : codes) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            // Index 0 is the font's "missing glyph" picture, which would otherwise be stored for
            // each unsupported code.
            if (index == 0) continue;
            // Without scaling, the outline and the metrics stay in font units, which is what the
            // scale above expects.
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                std::cerr << "fontconv: glyph for code " << code << " has no outline; left out\n";
                continue;
            }
            FT_Outline& outline = face->glyph->outline;
            TGlyph glyph{code, 0, 0, 0, 0, std::lround(face->glyph->metrics.horiAdvance * scale), {}};
            if (outline.n_points > 0) {
                FT_BBox box;
                // Measures the curves themselves, not their control points, which may lie outside
                // the shape.
                FT_Outline_Get_BBox(&outline, &box);
                glyph.left = std::lround(box.xMin * scale);
                glyph.right = std::lround(box.xMax * scale);
                // Flipping y swaps the two ends: the highest point, yMax, gives the smallest
                // value, the top.
                glyph.top = std::lround(-box.yMax * scale);
                glyph.bottom = std::lround(-box.yMin * scale);
                TPathWriter writer(scale, glyph.path);
                FT_Outline_Decompose(&outline, &funcs, &writer);
                writer.Finish();
                if (writer.Clipped())
                    std::cerr << "fontconv: glyph for code " << code << " clipped to 16 bits\n";
            } else {
                // A blank such as the space keeps its advance and zero bounds, and its path is
                // just the end mark.
                glyph.path.push_back(8);
            }
            glyphs.push_back(std::move(glyph));
        }
        if (glyphs.size() > 65535) {
            std::cerr << "fontconv: more than 65535 glyphs\n";
            ok = false;
        } else {
            // The header and all records are reserved first, so paths can be appended behind them.
            // With 2 glyphs the first path starts at 12 + 36 = 48.
            const size_t records = 12 + 18 * glyphs.size();
            image.assign(records, 0);
            image[0] = 'M', image[1] = 'V', image[2] = 'C', image[3] = '4';
            Put16(image, 4, static_cast<long>(glyphs.size()));
            for (size_t i = 0; i < glyphs.size(); ++i) {
                const TGlyph& g = glyphs[i];
                const size_t at = 12 + 18 * i;
                Put32(image, at, g.code);
                Put16(image, at + 4, g.left);
                Put16(image, at + 6, g.right);
                Put16(image, at + 8, g.top);
                Put16(image, at + 10, g.bottom);
                Put16(image, at + 12, g.advance);
                // The offset counts from the start of the file and must be taken before the path
                // is appended. If the first path at 48 is one byte long, the second glyph gets 49.
                Put32(image, at + 14, static_cast<uint32_t>(image.size()));
                image.insert(image.end(), g.path.begin(), g.path.end());
            }
        }
        // The face belongs to the library, so it is released first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes errors from the last buffered bytes count too.
    out.close();
    if (!out) std::cerr << "fontconv: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

// Writes the image as decimal numbers, 20 to a line. The conversion to int matters, because a
// stream would print the bytes as characters.
std::string EmbedSource(const std::vector<uint8_t>& image) {
    std::ostringstream s;
    s << "// Made by tools/fontconv at build time.\n#include \"core/window/BuiltinFont.h\"\n\n"
         "namespace TS50 {\n\nnamespace {\nconst uint8_t kImage[] = {";
    for (size_t i = 0; i < image.size(); ++i)
        s << (i % 20 == 0 ? "\n    " : "") << int(image[i]) << ",";
    s << "\n};\n} // namespace\n\nconst uint8_t* GetBuiltinFontImage() { return kImage; }\n"
         "size_t GetBuiltinFontSize() { return sizeof(kImage); }\n\n} // namespace TS50\n";
    return s.str();
}

int Usage() {
    std::cerr << "usage: fontconv [--codes RANGES] [--embed-cpp FILE] INPUT OUTPUT.mvec\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option takes the next argument as its value, whatever it looks like. As the last
        // argument it has no value, fails this test and ends in the usage message below.
        if ((arg == "--codes" || arg == "--embed-cpp") && i + 1 < argc) {
            (arg == "--codes" ? options.codes : options.embedCpp) = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return Usage();
    options.input = positional[0];
    options.output = positional[1];

    std::vector<uint8_t> image;
    // Nothing is written until the conversion has succeeded, so a bad font leaves an existing
    // output file alone.
    if (!Convert(options, image)) return 1;
    if (!WriteFile(options.output, std::string(image.begin(), image.end()))) return 1;
    if (!options.embedCpp.empty() && !WriteFile(options.embedCpp, EmbedSource(image))) return 1;
    return 0;
}
