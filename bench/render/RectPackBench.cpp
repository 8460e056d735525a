// Packing time and page fill for random rectangle sets.
//   fill:    area of the placed rectangles / page area
//   placed:  share of the rectangles placed
//   trials:  pages tried by the growing loop before everything fitted
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/render/RectPack.h"

using namespace TS50;

namespace {

std::vector<TImageInfo> RandomRects(int count) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> side(4, 64);
    std::vector<TImageInfo> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(side(rng), side(rng), (rng() % 8) == 0);
    return out;
}

long long Area(const std::vector<TImageInfo>& rects) {
    long long a = 0;
    for (const TImageInfo& r : rects)
        a += static_cast<long long>(r.GetWidth()) * r.GetHeight();
    return a;
}

int Pack(std::vector<TImageInfo>& work, const std::vector<TImageInfo>& source, int w, int h,
         long long& placedArea) {
    work = source;
    std::vector<TImageInfo*> list;
    list.reserve(work.size());
    for (TImageInfo& r : work)
        list.push_back(&r);
    const int placed = RectPack(0, 0, w, h, list);
    placedArea = 0;
    for (int i = 0; i < placed; ++i)
        placedArea += static_cast<long long>(list[i]->GetWidth()) * list[i]->GetHeight();
    return placed;
}

// One pack into a square page with 15% more room than the rectangles need.
void BM_PackOnce(benchmark::State& state) {
    const std::vector<TImageInfo> rects = RandomRects(static_cast<int>(state.range(0)));
    const int side = static_cast<int>(std::ceil(std::sqrt(Area(rects) * 1.15)));
    std::vector<TImageInfo> work;
    int placed = 0;
    long long placedArea = 0;
    for (auto _ : state) {
        placed = Pack(work, rects, side, side, placedArea);
        benchmark::DoNotOptimize(placed);
    }
    state.counters["fill"] = static_cast<double>(placedArea) / (double(side) * side);
    state.counters["placed"] = static_cast<double>(placed) / rects.size();
}

// The atlas's page search without its size cap: start from the area, grow the smaller side by
// 2^(1/12) until every rectangle fits.
void BM_PackGrowing(benchmark::State& state) {
    const std::vector<TImageInfo> rects = RandomRects(static_cast<int>(state.range(0)));
    const long long area = Area(rects);
    std::vector<TImageInfo> work;
    int w = 0, h = 0, trials = 0;
    for (auto _ : state) {
        w = std::max(64, static_cast<int>(std::lround(std::sqrt(double(area)))));
        h = static_cast<int>(area / w);
        trials = 0;
        long long placedArea = 0;
        while (++trials, Pack(work, rects, w, h, placedArea) < static_cast<int>(rects.size())) {
            int& grow = w <= h ? w : h;
            grow = static_cast<int>(std::lround(grow * 1.0594630943592953));
        }
    }
    state.counters["fill"] = static_cast<double>(area) / (double(w) * h);
    state.counters["trials"] = trials;
}

} // namespace

BENCHMARK(BM_PackOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackGrowing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
