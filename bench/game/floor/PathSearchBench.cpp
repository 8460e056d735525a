// Prints the median and the worst time of one path search, in microseconds, on two 35 x 35 walk
// grids: venue 1's, blocked from its rendered walk image as the floor blocks it (an open floor
// plan), with searches between pairs of free cells, and a maze of
// one-cell corridors, searched from corner to corner and from the middle to the corners. The goal
// is under 0.5 ms a search. The worst search is the slowest start and goal at its best of the
// rounds; the slowest single timing is printed too, but on a busy machine it measures the scheduler.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/asset/PngCodec.h"
#include "core/files/FilePaths.h"
#include "game/floor/KAStart.h"
#include "game/floor/KMap.h"
#include "platform/posix/TPosixFileSystem.h"

using namespace TS50;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSide = 35;
constexpr int kRepeats = 200;

using Pair = std::pair<TVec2, TVec2>;

// Venue 1's blue cells, blocked twice as a level leaves them; false when the picture is missing.
bool BlockVenueOne(KAStart& grid) {
    TPosixFileSystem::BindDefault();
    SetFolderRoots(TS_CONTENT_DIR "/elements/venues/venue1", "", "");
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    if (!LoadPng("user:bloks_walk.png", pixels, width, height, alpha)) return false;
    KMap::SampleWalkImage(reinterpret_cast<const uint32_t*>(pixels), width, width, height,
                          TVec2(KMap::kCellWidth, KMap::kCellHeight), [&](int c, int r, TColor pixel) {
                              if (KMap::ClassifyWalkPixel(pixel) != KMap::eWalkPixel::kBlue) return;
                              const TVec2 cell(static_cast<float>(c), static_cast<float>(r));
                              grid.BlockCells(cell, cell);
                              grid.BlockCells(cell, cell);
                          });
    FreePngPixels(pixels);
    return true;
}

// A maze carved from a grid of walls by a depth-first walk over the odd cells.
void BlockMaze(KAStart& grid) {
    std::vector<bool> open(kSide * kSide, false);
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    open[1 * kSide + 1] = true;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx > 0 && ny > 0 && nx < kSide - 1 && ny < kSide - 1 && !open[ny * kSide + nx])
                next.emplace_back(nx, ny);
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        auto [nx, ny] = next[random() % next.size()];
        open[((y + ny) / 2) * kSide + (x + nx) / 2] = true;
        open[ny * kSide + nx] = true;
        stack.emplace_back(nx, ny);
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (!open[y * kSide + x]) grid.BlockCells(TVec2(float(x), float(y)), TVec2(float(x), float(y)));
}

std::vector<Pair> FreePairs(const KAStart& grid, int count) {
    std::vector<TVec2> free;
    for (int x = 1; x < kSide; ++x)
        for (int y = 1; y < kSide; ++y)
            if (!grid.IsBlocked(x, y)) free.emplace_back(float(x), float(y));
    std::mt19937 random(11);
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(free[random() % free.size()], free[random() % free.size()]);
    return pairs;
}

struct Figures {
    double median = 0;    // of every search timed
    double worstPair = 0; // the slowest pair, each at its best of the rounds (no scheduling noise)
    double p99 = 0, max = 0;
    size_t longest = 0;
};

Figures Measure(KAStart& grid, const std::vector<Pair>& pairs) {
    std::vector<double> times;
    std::vector<double> best(pairs.size(), 1e30);
    Figures figures;
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto start = Clock::now();
            std::vector<TVec2> path = grid.Search(pairs[i].first, pairs[i].second, 0);
            const auto end = Clock::now();
            figures.longest = std::max(figures.longest, path.size());
            benchmark::DoNotOptimize(path.data());
            const double us = std::chrono::duration<double, std::micro>(end - start).count();
            times.push_back(us);
            best[i] = std::min(best[i], us);
        }
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    figures.p99 = times[times.size() * 99 / 100];
    figures.max = times.back();
    figures.worstPair = *std::max_element(best.begin(), best.end());
    return figures;
}

void Print(const char* name, const Figures& f, size_t searches) {
    std::printf("  %s (%zu searches, longest path %zu cells)\n", name, searches, f.longest);
    std::printf(
        "    median %.1f us, worst search %.1f us (slowest pair at its best); all timings: 99th percentile "
        "%.1f us, slowest %.1f us\n",
        f.median, f.worstPair, f.p99, f.max);
}

} // namespace

int main() {
    std::printf("path search on 35 x 35 walk grids, %d rounds of each set of searches\n", kRepeats);
    KAStart venue(TVec2(kSide, kSide));
    if (BlockVenueOne(venue)) {
        const std::vector<Pair> pairs = FreePairs(venue, 50);
        Print("venue 1, pairs of free cells:", Measure(venue, pairs), pairs.size() * kRepeats);
    } else {
        std::printf("  venue 1's walk image is missing below %s (the build renders it)\n", TS_CONTENT_DIR);
    }
    KAStart maze(TVec2(kSide, kSide));
    BlockMaze(maze);
    const std::vector<Pair> corners = {
        {{1, 1}, {33, 33}}, {{33, 1}, {1, 33}}, {{17, 17}, {1, 1}}, {{17, 17}, {33, 33}}};
    Print("maze, corner to corner and middle:", Measure(maze, corners), corners.size() * kRepeats);
    const std::vector<Pair> pairs = FreePairs(maze, 50);
    Print("maze, pairs of free cells:", Measure(maze, pairs), pairs.size() * kRepeats);
    return 0;
}
