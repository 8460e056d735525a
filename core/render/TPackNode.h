#pragma once

#include <memory>
#include <vector>

#include "core/render/TImageInfo.h"

namespace TS50 {

// A region of the packer's guillotine tree. A leaf is free until a record takes it; placing a
// record in a larger leaf cuts it into two children with a one-pixel gap between them.
class TPackNode {
public:
    TPackNode(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    ~TPackNode();
    TPackNode(const TPackNode&) = delete;
    TPackNode& operator=(const TPackNode&) = delete;

    // Places the record in this node or below it; the node that took it, or null.
    TPackNode* Insert(TImageInfo& record);

    // Every placed record under this node, the node's own first, then its first child's
    // subtree, then its second child's.
    void CollectPreOrder(std::vector<TImageInfo*>& out) const;

    bool IsLeaf() const { return !first; }

    int left, top, right, bottom;
    std::unique_ptr<TPackNode> first;
    std::unique_ptr<TPackNode> second;
    TImageInfo* record = nullptr;

private:
    enum class TStep { Fail, Placed, Descend, Cut };
    // One node's part of the insertion; on Cut, `horizontal` and `thickness` say how.
    TStep Examine(TImageInfo& record, bool& horizontal, unsigned& thickness);
    void Cut(bool horizontal, int thickness);
};

} // namespace TS50
