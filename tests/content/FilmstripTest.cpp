// The filmstrips and sprite sheets of the program folder: the art of every frame lies inside its own
// cell, so that no frame shows a slice of its neighbour and no drawing falls between the cells.

#include <gtest/gtest.h>
#include <png.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TS_BINARY_DIR) / "bin" / "assets";

// Anti-aliased edges leave faint pixels; anything at least this opaque is art.
constexpr int kOpaque = 24;

struct Cell {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool SameAs(const Cell& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct Alpha {
    int width = 0, height = 0;
    std::vector<uint8_t> values; // one per pixel
    int At(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

bool ReadAlpha(const fs::path& path, Alpha& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    out.width = int(image.width);
    out.height = int(image.height);
    out.values.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.values.size(); ++i)
        out.values[i] = rgba[i * 4 + 3];
    return true;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The frame cells and sheet of an animation or sprite-sheet file; false for any other XML.
bool ReadSheet(const fs::path& file, fs::path& sheet, std::vector<Cell>& cells) {
    TiXmlDocument document;
    const std::string text = ReadText(file);
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string(root->Value()) != "sequence") return false;
    const TiXmlElement* img = root->FirstChildElement("img");
    const TiXmlElement* list = root->FirstChildElement("framelist");
    if (!img || !img->Attribute("name") || !list) return false;
    sheet = file.parent_path() / img->Attribute("name");
    for (const TiXmlElement* f = list->FirstChildElement("frame"); f; f = f->NextSiblingElement("frame")) {
        Cell cell;
        f->QueryIntAttribute("x", &cell.x);
        f->QueryIntAttribute("y", &cell.y);
        f->QueryIntAttribute("w", &cell.w);
        f->QueryIntAttribute("h", &cell.h);
        cells.push_back(cell);
    }
    return true;
}

// Problems found in one sheet, at most a few of each kind, for the failure message.
std::vector<std::string> CheckCells(const Alpha& alpha, const std::vector<Cell>& cells) {
    std::vector<std::string> problems;
    int outside = 0;
    for (int y = 0; y < alpha.height; ++y)
        for (int x = 0; x < alpha.width; ++x) {
            if (alpha.At(x, y) < kOpaque) continue;
            if (std::none_of(cells.begin(), cells.end(), [&](const Cell& c) { return c.Contains(x, y); }) &&
                ++outside <= 3)
                problems.push_back("art at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") lies in no frame");
        }
    // Art on a cell's edge that goes on in the neighbouring cell was drawn across the boundary.
    int crossing = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
        const Cell& c = cells[k];
        auto check = [&](int x, int y, int nx, int ny) {
            if (x < 0 || y < 0 || x >= alpha.width || y >= alpha.height) return;
            if (nx < 0 || ny < 0 || nx >= alpha.width || ny >= alpha.height) return;
            if (alpha.At(x, y) < kOpaque || alpha.At(nx, ny) < kOpaque) return;
            for (size_t j = 0; j < cells.size(); ++j)
                if (!cells[j].SameAs(c) && cells[j].Contains(nx, ny) && ++crossing <= 3) {
                    problems.push_back("frame " + std::to_string(k + 1) + " runs into frame " +
                                       std::to_string(j + 1) + " at (" + std::to_string(x) + ", " +
                                       std::to_string(y) + ")");
                    return;
                }
        };
        for (int x = c.x; x < c.x + c.w; ++x) {
            check(x, c.y, x, c.y - 1);
            check(x, c.y + c.h - 1, x, c.y + c.h);
        }
        for (int y = c.y; y < c.y + c.h; ++y) {
            check(c.x, y, c.x - 1, y);
            check(c.x + c.w - 1, y, c.x + c.w, y);
        }
    }
    return problems;
}

TEST(Filmstrips, TheCheckFindsArtBetweenAndAcrossCells) {
    Alpha alpha;
    alpha.width = 8;
    alpha.height = 4;
    alpha.values.assign(32, 0);
    const std::vector<Cell> cells = {{0, 0, 4, 4}, {4, 0, 4, 4}};
    EXPECT_TRUE(CheckCells(alpha, cells).empty());
    alpha.values[1 * 8 + 3] = 255; // on frame 1's right edge, with frame 2 clear beside it
    EXPECT_TRUE(CheckCells(alpha, cells).empty());
    alpha.values[1 * 8 + 4] = 255; // and going on in frame 2
    EXPECT_EQ(CheckCells(alpha, cells).size(), 2u);
    alpha.values.assign(32, 0);
    const std::vector<Cell> narrow = {{0, 0, 3, 4}, {4, 0, 4, 4}};
    alpha.values[2 * 8 + 3] = 255; // in the gap between the cells
    EXPECT_EQ(CheckCells(alpha, narrow).size(), 1u);
}

TEST(Filmstrips, EveryFramesArtLiesInsideItsOwnCell) {
    size_t sheets = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(kAssets, fs::directory_options::follow_directory_symlink)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        fs::path sheet;
        std::vector<Cell> cells;
        if (!ReadSheet(entry.path(), sheet, cells)) continue;
        Alpha alpha;
        ASSERT_TRUE(ReadAlpha(sheet, alpha)) << entry.path() << ": its sheet " << sheet << " does not read";
        ++sheets;
        for (const std::string& problem : CheckCells(alpha, cells))
            ADD_FAILURE() << fs::relative(entry.path(), kAssets) << ": " << problem;
    }
    EXPECT_GT(sheets, 0u);
}

} // namespace
} // namespace TS50::test
