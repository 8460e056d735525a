/*
 * Walks an array backwards by keeping the index one past the current element, so that the position
 * before the first element can be written as 0 without a negative index.
 */
#pragma once

#include "core/base/THvList.h"

#include <cstddef>
#include <vector>

namespace TS50 {

// Reverse position in a THvVectorList: the index just after the element it designates.
template <class T> class THvVectorListReverseIter : public THvList<T>::TIteratorData {
public:
    using TBase = typename THvList<T>::TIteratorData;

    THvVectorListReverseIter(std::vector<T>* owner, std::size_t after) : m_owner(owner), m_after(after) {}

    TBase* Clone() const override { return new THvVectorListReverseIter(m_owner, m_after); }
    // With three elements the reverse begin holds 3 and reads index 2; the reverse end holds 0 and
    // must not be read.
    T* Get() override { return &(*m_owner)[m_after - 1]; }
    const T* GetConst() const override { return &(*m_owner)[m_after - 1]; }
    void Next() override { --m_after; }
    void Prev() override { ++m_after; }
    bool Equals(const TBase& other) const override {
        auto* o = dynamic_cast<const THvVectorListReverseIter*>(&other);
        return o && o->m_owner == m_owner && o->m_after == m_after;
    }

private:
    std::vector<T>* m_owner;
    std::size_t m_after;
};

} // namespace TS50
