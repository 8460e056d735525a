#include "core/render/RectPack.h"

#include <algorithm>
#include <utility>

#include "core/render/TPackNode.h"

namespace TS50 {

namespace {

// (major, minor): the larger side first for a record that may turn; height, then width for
// one that may not. Sides compare unsigned, as the tree does.
std::pair<unsigned, unsigned> SortKey(const TImageInfo& r) {
    const unsigned w = static_cast<unsigned>(r.right - r.left);
    const unsigned h = static_cast<unsigned>(r.bottom - r.top);
    if (r.noRotate) return {h, w};
    return w >= h ? std::make_pair(w, h) : std::make_pair(h, w);
}

} // namespace

int RectPack(int left, int top, int right, int bottom, std::vector<TImageInfo*>& records) {
    TPackNode root(left, top, right, bottom);

    std::vector<TImageInfo*> sorted;
    sorted.reserve(records.size());
    for (TImageInfo* r : records)
        if (r) sorted.push_back(r);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TImageInfo* a, const TImageInfo* b) { return SortKey(*a) < SortKey(*b); });

    std::vector<TImageInfo*> failed;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (!root.Insert(**it)) failed.push_back(*it);
    }

    records.clear();
    root.CollectPreOrder(records);
    const int placed = static_cast<int>(records.size());
    records.insert(records.end(), failed.begin(), failed.end());
    return placed;
}

} // namespace TS50
