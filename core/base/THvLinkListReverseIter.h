#pragma once

#include "core/base/THvList.h"

#include <iterator>
#include <list>

namespace TS50 {

// Reverse position in a THvLinkList. Like a standard reverse iterator it holds the node just
// after the element it designates: the reverse begin holds the end position.
template <class T> class THvLinkListReverseIter : public THvList<T>::TIteratorData {
public:
    using TBase = typename THvList<T>::TIteratorData;
    using TPos = typename std::list<T>::iterator;

    THvLinkListReverseIter(std::list<T>* owner, TPos pos) : m_owner(owner), m_pos(pos) {}

    TBase* Clone() const override { return new THvLinkListReverseIter(m_owner, m_pos); }
    T* Get() override { return &*std::prev(m_pos); }
    const T* GetConst() const override { return &*std::prev(m_pos); }
    void Next() override { --m_pos; }
    void Prev() override { ++m_pos; }
    bool Equals(const TBase& other) const override {
        auto* o = dynamic_cast<const THvLinkListReverseIter*>(&other);
        return o && o->m_owner == m_owner && o->m_pos == m_pos;
    }

private:
    std::list<T>* m_owner;
    TPos m_pos;
};

} // namespace TS50
