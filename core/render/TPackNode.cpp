/*
 * Packs rectangles by cutting a region into smaller ones until a piece matches the record exactly.
 * Insert walks the tree, asks Examine what to do at each node and applies the answer: store the
 * record, cut the node or go on to the children. Examine writes the position into the record, so
 * the caller reads the result there. A node with children never holds a record, since only leaves
 * take one and a taken leaf is not cut.
 */
#include "core/render/TPackNode.h"

#include <cstdint>

namespace TS50 {

TPackNode::~TPackNode() {
    // Trees can be thousands of levels deep: take them apart without recursion.
    std::vector<std::unique_ptr<TPackNode>> pending;
    if (first) pending.push_back(std::move(first));
    if (second) pending.push_back(std::move(second));
    while (!pending.empty()) {
        std::unique_ptr<TPackNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->first) pending.push_back(std::move(node->first));
        if (node->second) pending.push_back(std::move(node->second));
    }
}

TPackNode::TStep TPackNode::Examine(TImageInfo& rec, bool& horizontal, unsigned& thickness) {
    // A region turned inside out by a bad page has no room at all.
    if (right < left || bottom < top) return TStep::Fail;
    // Sizes compare unsigned, so a record with a negative side never fits.
    const unsigned iw = static_cast<unsigned>(rec.right - rec.left);
    const unsigned ih = static_cast<unsigned>(rec.bottom - rec.top);
    const unsigned nw = static_cast<unsigned>(right - left);
    const unsigned nh = static_cast<unsigned>(bottom - top);
    const unsigned major = iw >= ih ? iw : ih;
    const unsigned minor = iw >= ih ? ih : iw;

    // For a record that may turn, only the long side is tested, and one side of the node is
    // enough; a short side that does not fit is found out later.
    if (rec.noRotate) {
        if (iw > nw || ih > nh) return TStep::Fail;
    } else if (major > nw && major > nh) {
        return TStep::Fail;
    }
    if (first) return TStep::Descend;
    if (record) return TStep::Fail;

    if (iw == nw && ih == nh) {
        rec.left = left, rec.top = top, rec.right = right, rec.bottom = bottom;
        return TStep::Placed;
    }
    if (rec.noRotate) {
        horizontal = !(nw - iw > nh - ih);
        thickness = horizontal ? ih : iw;
        return TStep::Cut;
    }
    // A 30 x 70 record fills a 70 x 30 node turned. Its rectangle then has the node's shape, so
    // GetWidth gives 70 from here on.
    if (iw == nh && ih == nw) {
        rec.left = left, rec.top = top, rec.right = right, rec.bottom = bottom;
        rec.rotated = true;
        return TStep::Placed;
    }
    if (nw == major) {
        horizontal = true, thickness = minor;
    } else if (nh == major) {
        horizontal = false, thickness = minor;
    } else {
        // Neither side matches yet, so the cut is made at the long side. For a 70 x 30 record in a
        // 100 x 200 node, 60% of 100 is below 70, so a vertical cut leaves 70 x 200; the next pass
        // cuts that at 30 and the one after finds an exact fit.
        thickness = major;
        const uint64_t m = major;
        if (nw > major && uint64_t(nw) * 6 / 10 < m)
            horizontal = false;
        else if (nh > major && uint64_t(nh) * 6 / 10 < m)
            horizontal = true;
        else
            horizontal = !(nw >= nh);
    }
    if (thickness > (horizontal ? nh : nw)) return TStep::Fail;
    return TStep::Cut;
}

// The second child starts one pixel past the cut: a height of 100 cut at 30 gives 30 and 69.
void TPackNode::Cut(bool horizontal, int s) {
    if (horizontal) {
        first = std::make_unique<TPackNode>(left, top, right, top + s);
        second = std::make_unique<TPackNode>(left, top + s + 1, right, bottom);
    } else {
        first = std::make_unique<TPackNode>(left, top, left + s, bottom);
        second = std::make_unique<TPackNode>(left + s + 1, top, right, bottom);
    }
}

TPackNode* TPackNode::Insert(TImageInfo& rec) {
    // Depth-first: a node with children tries its first child, then its second. A fresh cut
    // continues in its first child only. An explicit stack keeps deep trees off the call stack.
    std::vector<TPackNode*> pending{this};
    TPackNode* taken = nullptr;
    while (!pending.empty() && !taken) {
        TPackNode* node = pending.back();
        pending.pop_back();
        bool horizontal = false;
        unsigned thickness = 0;
        switch (node->Examine(rec, horizontal, thickness)) {
        case TStep::Fail:
            break;
        case TStep::Placed:
            // The node keeps only the address, so the record must stay where it is while the tree
            // is in use.
            node->record = &rec;
            taken = node;
            break;
        case TStep::Descend:
            pending.push_back(node->second.get());
            pending.push_back(node->first.get());
            break;
        case TStep::Cut:
            node->Cut(horizontal, static_cast<int>(thickness));
            pending.push_back(node->first.get());
            break;
        }
    }
    return taken;
}

void TPackNode::CollectPreOrder(std::vector<TImageInfo*>& out) const {
    std::vector<const TPackNode*> pending{this};
    while (!pending.empty()) {
        const TPackNode* node = pending.back();
        pending.pop_back();
        if (node->record) out.push_back(node->record);
        if (node->first) {
            // The second child is pushed first so that the first child's subtree comes off the
            // stack before it.
            pending.push_back(node->second.get());
            pending.push_back(node->first.get());
        }
    }
}

} // namespace TS50
