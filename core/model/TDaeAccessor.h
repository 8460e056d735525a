#pragma once

#include "core/base/str.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace TS50 {

// How a COLLADA source reads its array: count rows of stride elements from offset, each row's
// parameters at fixed positions. One shape for float, integer and name arrays. Every fetch stays
// inside the array: a row outside the accessor's rows, a parameter it does not have or an element
// past its array reads as 0 (or an empty name); the first fetch outside a given accessor is noted,
// so that its reader can say so once.
template <class T> class TDaeAccessor {
public:
    TDaeAccessor() = default;
    // Over array (may be null), with the source's id for messages.
    TDaeAccessor(const str& sourceId, const std::vector<T>* array, int count, int stride, int offset)
        : m_sourceId(sourceId), m_array(array), m_count(count), m_stride(stride), m_offset(offset) {}

    // The element of a row's parameter, or the zero value.
    const T& Get(int row, int parameter) const {
        static const T zero{};
        const T* element = Find(row, parameter);
        return element ? *element : zero;
    }
    // The element, or null (noted as a fetch outside unless the array is empty).
    const T* Find(int row, int parameter) const {
        if (!m_array || m_array->empty()) return nullptr;
        if (row < 0 || row >= m_count || parameter < 0 || parameter >= ParameterCount()) return NoteOutside();
        const int64_t index =
            int64_t(row) * m_stride + m_positions[static_cast<size_t>(parameter)] + m_offset;
        if (index < 0 || index >= static_cast<int64_t>(m_array->size())) return NoteOutside();
        return &(*m_array)[static_cast<size_t>(index)];
    }
    float GetFloat(int row, int parameter) const requires std::is_same_v<T, float> {
        return Get(row, parameter);
    }
    const str& GetName(int row, int parameter) const requires std::is_same_v<T, str> {
        return Get(row, parameter);
    }

    // The rows the accessor announces, as many as its array holds the start of: never more than
    // the data, so that what is made per row is bounded by the document.
    int Rows() const {
        if (!m_array || m_stride <= 0 || m_offset < 0 || m_count <= 0) return 0;
        const int64_t size = static_cast<int64_t>(m_array->size());
        const int64_t held = size > m_offset ? (size - m_offset + m_stride - 1) / m_stride : 0;
        return static_cast<int>(held < m_count ? held : m_count);
    }
    // The rows to make a matrix of: no more than the array holds 16 numbers for, so that rows that
    // overlap (a stride below 16) make no more matrices than their numbers would.
    int MatrixRows() const {
        const int64_t whole = m_array ? (static_cast<int64_t>(m_array->size()) + 15) / 16 : 0;
        return static_cast<int>(whole < Rows() ? whole : Rows());
    }
    int GetCount() const { return m_count; }
    int GetStride() const { return m_stride; }
    int GetOffset() const { return m_offset; }
    int ParameterCount() const { return static_cast<int>(m_positions.size()); }
    const std::vector<int32_t>& GetPositions() const { return m_positions; }
    void AddPosition(int32_t position) { m_positions.push_back(position); }
    const str& GetSourceId() const { return m_sourceId; }
    // Whether a fetch has fallen outside since the last call, which clears the note.
    bool TakeOutsideNote() const {
        const bool noted = m_outside;
        m_outside = false;
        return noted;
    }

private:
    const T* NoteOutside() const {
        m_outside = true;
        return nullptr;
    }

    str m_sourceId;
    const std::vector<T>* m_array = nullptr;
    int m_count = 0;
    int m_stride = 1;
    int m_offset = 0;
    std::vector<int32_t> m_positions;
    mutable bool m_outside = false;
};

using TDaeFloatAccessor = TDaeAccessor<float>;
using TDaeIntAccessor = TDaeAccessor<int32_t>;
using TDaeNameAccessor = TDaeAccessor<str>;

} // namespace TS50
