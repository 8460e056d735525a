/*
 * Implements the list interface over a std::vector, with positions held as indices rather than
 * vector iterators. Each handle it gives out carries a pointer to this object's vector, and Insert
 * and Erase use that pointer to turn away handles made by another list. Operations the array does
 * not offer return false and leave the contents unchanged.
 */
#pragma once

#include "core/base/THvList.h"
#include "core/base/THvVectorListIter.h"
#include "core/base/THvVectorListReverseIter.h"

#include <vector>

namespace TS50 {

// THvList over a growable array. It cannot push or pop at the front and does not sort.
template <class T> class THvVectorList : public THvList<T> {
public:
    using typename THvList<T>::TIterator;
    using typename THvList<T>::TReverseIterator;

    THvVectorList() = default;

    T Front() const override { return m_items.front(); }
    T Back() const override { return m_items.back(); }

    TIterator Begin() override { return Forward(0); }
    TIterator BeginConst() const override { return Mutable().Begin(); }
    TIterator End() override { return Forward(m_items.size()); }
    TIterator EndConst() const override { return Mutable().End(); }
    // Reverse handles hold the index one past their element, so the reverse begin takes the size
    // and the reverse end takes 0.
    TReverseIterator RBegin() override { return Reverse(m_items.size()); }
    TReverseIterator RBeginConst() const override { return Mutable().RBegin(); }
    TReverseIterator REnd() override { return Reverse(0); }
    TReverseIterator REndConst() const override { return Mutable().REnd(); }

    // Inserts before the handle's position, shifting the later elements.
    bool Insert(const TIterator& position, const T& value) override {
        auto* it = Own(position);
        // An index equal to the size is allowed and appends; a larger one, left by a handle that
        // outlived a shrink, is refused.
        if (!it || it->Index() > m_items.size()) return false;
        // The handle keeps its index: inserting x at 1 in a, b, c gives a, x, b, c, and the handle
        // then designates x.
        m_items.insert(m_items.begin() + it->Index(), value);
        return true;
    }
    bool IsEmpty() const override { return m_items.empty(); }
    bool PushBack(const T& value) override {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T&) override { return false; }
    bool PopBack() override {
        if (!m_items.empty()) m_items.pop_back();
        return true;
    }
    bool PopFront() override { return false; }
    bool Erase(const TIterator& position) override {
        auto* it = Own(position);
        if (!it) return false;
        // A handle at or past the end erases nothing yet still reports success; only a foreign or
        // null handle gives false.
        if (it->Index() < m_items.size()) m_items.erase(m_items.begin() + it->Index());
        return true;
    }
    bool Clear() override {
        m_items.clear();
        return true;
    }
    bool Sort() override { return false; }
    int Size() const override { return static_cast<int>(m_items.size()); }
    bool IsRandomAccess() const override { return true; }

    // A forward handle at the first element, as Begin.
    virtual TIterator First() { return Begin(); }

private:
    // Iterators need a non-const vector pointer, so the const accessors drop const here and reuse
    // the non-const versions.
    THvVectorList& Mutable() const { return const_cast<THvVectorList&>(*this); }
    TIterator Forward(std::size_t index) { return TIterator(new THvVectorListIter<T>(&m_items, index)); }
    TReverseIterator Reverse(std::size_t after) {
        return TReverseIterator(new THvVectorListReverseIter<T>(&m_items, after));
    }
    THvVectorListIter<T>* Own(const TIterator& handle) {
        // The cast of a null handle's data gives null, so null handles and handles of other list
        // kinds are both rejected here.
        auto* it = dynamic_cast<THvVectorListIter<T>*>(handle.Data());
        return it && it->Owner() == &m_items ? it : nullptr;
    }

    std::vector<T> m_items;
};

} // namespace TS50
