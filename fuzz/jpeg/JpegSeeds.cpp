// Small JPEG files: colour, grey, progressive, restart markers, and a colour one cut short; and a
// progressive picture of the largest size whose last scan is repeated, past the decoder's bound of
// scans and at it.
#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Encode(int width, int height, bool grey, bool progressive, int restartRows,
                                  bool flat = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 60, TRUE);
    if (progressive) jpeg_simple_progression(&info);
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
    std::vector<unsigned char> picture = Encode(2048, 2048, true, true, 0, true);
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
    const auto colour = Encode(16, 12, false, false, 0);
    Write(folder + "/colour.jpg", colour, colour.size());
    Write(folder + "/colour-truncated.jpg", colour, colour.size() * 2 / 3);
    const auto grey = Encode(9, 7, true, false, 0);
    Write(folder + "/grey.jpg", grey, grey.size());
    const auto progressive = Encode(24, 8, false, true, 0);
    Write(folder + "/progressive.jpg", progressive, progressive.size());
    const auto restarts = Encode(17, 33, false, false, 1);
    Write(folder + "/restarts.jpg", restarts, restarts.size());
    const auto repeated = RepeatedRefinementScans(4700);
    Write(folder + "/progressive-4700-scans.jpg", repeated, repeated.size());
    const auto atBound = RepeatedRefinementScans(64);
    Write(folder + "/progressive-64-scans.jpg", atBound, atBound.size());
    return 0;
}
