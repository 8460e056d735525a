#pragma once

#include "core/base/THvLinkListIter.h"
#include "core/base/THvLinkListReverseIter.h"
#include "core/base/THvList.h"

#include <list>

namespace TS50 {

// THvList over a doubly linked list. Each node owns a copy of its element; a pointer element is
// only a pointer, never deleted by the list.
template <class T> class THvLinkList : public THvList<T> {
public:
    using typename THvList<T>::TIterator;
    using typename THvList<T>::TReverseIterator;

    THvLinkList() = default;
    // A copy starts empty and receives every element in order; the lists are independent.
    THvLinkList(const THvLinkList& other) : THvList<T>(), m_items(other.m_items) {}
    THvLinkList& operator=(const THvLinkList& other) {
        if (this != &other) m_items = other.m_items;
        return *this;
    }

    T Front() const override { return m_items.front(); }
    T Back() const override { return m_items.back(); }

    TIterator Begin() override { return Forward(m_items.begin()); }
    TIterator BeginConst() const override { return Mutable().Begin(); }
    TIterator End() override { return Forward(m_items.end()); }
    TIterator EndConst() const override { return Mutable().End(); }
    TReverseIterator RBegin() override { return Reverse(m_items.end()); }
    TReverseIterator RBeginConst() const override { return Mutable().RBegin(); }
    TReverseIterator REnd() override { return Reverse(m_items.begin()); }
    TReverseIterator REndConst() const override { return Mutable().REnd(); }

    // Inserts before the handle's position; a handle of another list inserts nothing.
    bool Insert(const TIterator& position, const T& value) override {
        auto* it = Own(position);
        if (!it) return false;
        m_items.insert(it->Position(), value);
        return true;
    }
    bool IsEmpty() const override { return m_items.empty(); }
    bool PushBack(const T& value) override {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T& value) override {
        m_items.push_front(value);
        return true;
    }
    bool PopBack() override {
        if (!m_items.empty()) m_items.pop_back();
        return true;
    }
    bool PopFront() override {
        if (!m_items.empty()) m_items.pop_front();
        return true;
    }
    bool Erase(const TIterator& position) override {
        auto* it = Own(position);
        if (!it) return false;
        if (it->Position() != m_items.end()) m_items.erase(it->Position());
        return true;
    }
    bool Clear() override {
        m_items.clear();
        return true;
    }
    // Stable merge sort: equal elements keep their order.
    bool Sort() override {
        m_items.sort(THvListLess<T>());
        return true;
    }
    int Size() const override { return static_cast<int>(m_items.size()); }
    bool IsRandomAccess() const override { return false; }

private:
    using TPos = typename std::list<T>::iterator;

    THvLinkList& Mutable() const { return const_cast<THvLinkList&>(*this); }
    TIterator Forward(TPos pos) { return TIterator(new THvLinkListIter<T>(&m_items, pos)); }
    TReverseIterator Reverse(TPos pos) {
        return TReverseIterator(new THvLinkListReverseIter<T>(&m_items, pos));
    }
    THvLinkListIter<T>* Own(const TIterator& handle) {
        auto* it = dynamic_cast<THvLinkListIter<T>*>(handle.Data());
        return it && it->Owner() == &m_items ? it : nullptr;
    }

    std::list<T> m_items;
};

} // namespace TS50
