// Small JPEG files: colour, grey, progressive, restart markers, and a colour one cut short; a
// progressive picture of the largest size whose last scan is repeated, past the decoder's bound of
// scans and at it; pictures of the largest size in the layouts that need the most of the decoder
// (every coefficient kept, arithmetic coding, four components); and markers the decoder skips.
#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

enum class Colours { kGrey, kColour, kCmyk };

std::vector<unsigned char> Encode(int width, int height, Colours colours, bool progressive, int restartRows,
                                  bool flat = false, bool arithmetic = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = colours == Colours::kGrey ? 1 : colours == Colours::kColour ? 3 : 4;
    info.in_color_space = colours == Colours::kGrey     ? JCS_GRAYSCALE
                          : colours == Colours::kColour ? JCS_RGB
                                                        : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 60, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * size_t(info.input_components));
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = flat ? 128 : static_cast<unsigned char>((i * 29 + info.next_scanline * 7) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}

// A flat grey progressive picture of 2048 x 2048 (the library's six scans) whose last scan, a
// refinement of every AC coefficient that is a few bytes for a flat picture, is repeated until the
// picture has `scans` scans: each is another pass over all of its coefficients.
std::vector<unsigned char> RepeatedRefinementScans(int scans) {
    std::vector<unsigned char> picture = Encode(2048, 2048, Colours::kGrey, true, 0, true);
    const unsigned char sos[] = {0xFF, 0xDA};
    const auto last = std::find_end(picture.begin(), picture.end(), sos, sos + 2);
    const std::vector<unsigned char> scan(last, picture.end() - 2); // up to the end marker
    picture.resize(picture.size() - 2);
    for (int i = 6; i < scans; ++i)
        picture.insert(picture.end(), scan.begin(), scan.end());
    picture.push_back(0xFF);
    picture.push_back(0xD9);
    return picture;
}

// A colour picture behind `count` application markers and comments of `size` bytes each, and the
// same picture cut after a marker whose length claims 65,535 bytes.
std::vector<unsigned char> BehindMarkers(int count, size_t size) {
    const auto picture = Encode(16, 12, Colours::kColour, false, 0);
    std::vector<unsigned char> out(picture.begin(), picture.begin() + 2);
    for (int i = 0; i < count; ++i) {
        const int marker = i % 17 == 16 ? JPEG_COM : JPEG_APP0 + i % 17;
        out.insert(out.end(),
                   {0xFF, static_cast<unsigned char>(marker), static_cast<unsigned char>((size + 2) >> 8),
                    static_cast<unsigned char>(size + 2)});
        out.insert(out.end(), size, static_cast<unsigned char>(i));
    }
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes, size_t keep) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, std::min(keep, bytes.size()), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    const auto colour = Encode(16, 12, Colours::kColour, false, 0);
    Write(folder + "/colour.jpg", colour, colour.size());
    Write(folder + "/colour-truncated.jpg", colour, colour.size() * 2 / 3);
    const auto grey = Encode(9, 7, Colours::kGrey, false, 0);
    Write(folder + "/grey.jpg", grey, grey.size());
    const auto progressive = Encode(24, 8, Colours::kColour, true, 0);
    Write(folder + "/progressive.jpg", progressive, progressive.size());
    const auto restarts = Encode(17, 33, Colours::kColour, false, 1);
    Write(folder + "/restarts.jpg", restarts, restarts.size());
    const auto repeated = RepeatedRefinementScans(4700);
    Write(folder + "/progressive-4700-scans.jpg", repeated, repeated.size());
    const auto atBound = RepeatedRefinementScans(64);
    Write(folder + "/progressive-64-scans.jpg", atBound, atBound.size());
    // Every coefficient of three components kept until the last scan: 24 MiB, past the decoder's
    // memory limit of 16 MiB, which refused it.
    const auto colourLargest = Encode(2048, 2048, Colours::kColour, true, 0, true);
    Write(folder + "/progressive-colour-2048.jpg", colourLargest, colourLargest.size());
    const auto arithmetic = Encode(2048, 2048, Colours::kColour, true, 0, true, true);
    Write(folder + "/progressive-arithmetic-colour-2048.jpg", arithmetic, arithmetic.size());
    // Four components have no conversion to the decoder's pixels: refused before it sets up a buffer.
    const auto cmyk = Encode(2048, 2048, Colours::kCmyk, true, 0, true);
    Write(folder + "/progressive-cmyk-2048.jpg", cmyk, cmyk.size());
    const auto markers = BehindMarkers(64, 900);
    Write(folder + "/behind-64-markers.jpg", markers, markers.size());
    const auto claiming = BehindMarkers(1, 65533);
    Write(folder + "/marker-claiming-past-the-end.jpg", claiming, 2 + 4 + 100);
    return 0;
}
