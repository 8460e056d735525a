/*
 * Represents a list position as an owner pointer and an index, looking the element up afresh on
 * each access. It therefore names a slot, not an element: after an insert at the front, index 2
 * designates what was at index 1.
 */
#pragma once

#include "core/base/THvList.h"

#include <cstddef>
#include <vector>

namespace TS50 {

// Forward position in a THvVectorList, kept as an index so that it survives the array growing.
template <class T> class THvVectorListIter : public THvList<T>::TIteratorData {
public:
    using TBase = typename THvList<T>::TIteratorData;

    THvVectorListIter(std::vector<T>* owner, std::size_t index) : m_owner(owner), m_index(index) {}

    TBase* Clone() const override { return new THvVectorListIter(m_owner, m_index); }
    T* Get() override { return &(*m_owner)[m_index]; }
    const T* GetConst() const override { return &(*m_owner)[m_index]; }
    void Next() override { ++m_index; }
    // Unchecked: stepping back from 0 wraps to the largest size_t, which the list's bounds tests
    // treat as past the end.
    void Prev() override { --m_index; }
    bool Equals(const TBase& other) const override {
        auto* o = dynamic_cast<const THvVectorListIter*>(&other);
        return o && o->m_owner == m_owner && o->m_index == m_index;
    }

    std::vector<T>* Owner() const { return m_owner; }
    std::size_t Index() const { return m_index; }

private:
    std::vector<T>* m_owner;
    std::size_t m_index;
};

} // namespace TS50
