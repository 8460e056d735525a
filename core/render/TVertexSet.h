#pragma once

#include "core/render/TVertex.h"

namespace TS50 {

// What the drawing calls take: a vertex kind (0 lit, 1 coloured, 2 2D, 3 screen), a pointer to the
// vertices (not owned) and their count.
class TVertexSet {
public:
    static constexpr VertexKind kLit = kLitVertex;
    static constexpr VertexKind kColored = kColorVertex;
    static constexpr VertexKind k2d = k2dVertex;
    static constexpr VertexKind kScreen = kScreenVertex;
    // No kind yet (the draw cache before its first vertices).
    static constexpr VertexKind kNone = kNoVertex;

    TVertexSet(const TLitVertex* data, int count) : m_kind(kLit), m_data(data), m_count(count) {}
    TVertexSet(const TColorVertex* data, int count) : m_kind(kColored), m_data(data), m_count(count) {}
    TVertexSet(const T2dVertex* data, int count) : m_kind(k2d), m_data(data), m_count(count) {}
    TVertexSet(const TScreenVertex* data, int count) : m_kind(kScreen), m_data(data), m_count(count) {}
    // The other set's kind and count over other data.
    TVertexSet(const TVertexSet& other, const void* data)
        : m_kind(other.m_kind), m_data(data), m_count(other.m_count) {}
    TVertexSet(VertexKind kind, const void* data, int count) : m_kind(kind), m_data(data), m_count(count) {}
    TVertexSet(const TVertexSet&) = default;
    TVertexSet& operator=(const TVertexSet&) = default;
    ~TVertexSet() = default;

    VertexKind GetKind() const { return m_kind; }
    const void* GetData() const { return m_data; }
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }

    // Bytes of one vertex of a kind; 0 for an unknown kind.
    static int VertexSize(VertexKind kind);
    // Byte offset of u within a vertex of a kind (v follows it).
    static int UvOffset(VertexKind kind);

private:
    VertexKind m_kind;
    const void* m_data;
    int m_count;
};

} // namespace TS50
