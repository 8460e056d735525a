/*
 * Wraps a std::list iterator in the virtual position interface, so that a THvList handle can step
 * over linked nodes. The owner pointer plays no part in stepping; it lets the list and Equals
 * recognise positions that belong to the same storage.
 */
#pragma once

#include "core/base/THvList.h"

#include <list>

namespace TS50 {

// Forward position in a THvLinkList: the list's storage and a node of it.
template <class T> class THvLinkListIter : public THvList<T>::TIteratorData {
public:
    using TBase = typename THvList<T>::TIteratorData;
    using TPos = typename std::list<T>::iterator;

    THvLinkListIter(std::list<T>* owner, TPos pos) : m_owner(owner), m_pos(pos) {}

    TBase* Clone() const override { return new THvLinkListIter(m_owner, m_pos); }
    T* Get() override { return &*m_pos; }
    const T* GetConst() const override { return &*m_pos; }
    void Next() override { ++m_pos; }
    void Prev() override { --m_pos; }
    bool Equals(const TBase& other) const override {
        auto* o = dynamic_cast<const THvLinkListIter*>(&other);
        // Owners are compared before nodes, since comparing iterators of two different std::lists
        // is undefined.
        return o && o->m_owner == m_owner && o->m_pos == m_pos;
    }

    std::list<T>* Owner() const { return m_owner; }
    TPos Position() const { return m_pos; }

private:
    std::list<T>* m_owner;
    TPos m_pos;
};

} // namespace TS50
