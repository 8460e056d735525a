#pragma once

#include <memory>

namespace TS50 {

// How a list orders its elements when sorted. Element types whose order is not their own
// less-than (sprites sort by their draw-order key) specialise this next to their declaration.
template <class T> struct THvListLess {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

// The engine's list interface: every operation is virtual, so that code holding a THvList does
// not know whether the elements are linked or contiguous. Iteration goes through heap iterator
// objects owned by small handle values.
template <class T> class THvList {
public:
    // One position in one list; the implementations derive their iterators from it.
    class TIteratorData {
    public:
        virtual TIteratorData* Clone() const = 0;
        virtual ~TIteratorData() = default;
        virtual T* Get() = 0;
        virtual const T* GetConst() const = 0;
        virtual void Next() = 0;
        virtual void Prev() = 0;
        virtual bool Equals(const TIteratorData& other) const = 0;
    };

    // A value owning one iterator object (or none); copies clone the position.
    template <bool Reverse> class THandle {
    public:
        THandle() = default;
        explicit THandle(TIteratorData* data) : m_data(data) {}
        THandle(const THandle& other) : m_data(other.m_data ? other.m_data->Clone() : nullptr) {}
        THandle(THandle&& other) noexcept = default;
        THandle& operator=(const THandle& other) {
            if (this != &other) m_data.reset(other.m_data ? other.m_data->Clone() : nullptr);
            return *this;
        }
        THandle& operator=(THandle&& other) noexcept = default;
        ~THandle() = default;

        bool IsNull() const { return !m_data; }
        TIteratorData* Data() const { return m_data.get(); }

        bool operator==(const THandle& other) const {
            if (!m_data || !other.m_data) return !m_data && !other.m_data;
            return m_data->Equals(*other.m_data);
        }

        T& operator*() const { return *m_data->Get(); }
        T* operator->() const { return m_data->Get(); }
        const T& GetConst() const { return *m_data->GetConst(); }

        THandle& operator++() {
            m_data->Next();
            return *this;
        }
        // Returns a handle at the current position, then advances this one.
        THandle operator++(int) {
            THandle before(*this);
            m_data->Next();
            return before;
        }
        THandle& operator--() {
            m_data->Prev();
            return *this;
        }
        THandle operator--(int) {
            THandle before(*this);
            m_data->Prev();
            return before;
        }

    private:
        std::unique_ptr<TIteratorData> m_data;
    };

    using TIterator = THandle<false>;
    using TReverseIterator = THandle<true>;

    THvList() = default;
    THvList(const THvList&) = default;
    THvList& operator=(const THvList&) = default;
    virtual ~THvList() = default;

    // Callers test IsEmpty first: Front and Back need an element.
    virtual T Front() const {
        TIterator it = BeginConst();
        return it.GetConst();
    }
    virtual T Back() const {
        TIterator it = EndConst();
        --it;
        return it.GetConst();
    }
    virtual TIterator Begin() = 0;
    virtual TIterator BeginConst() const = 0;
    virtual TIterator End() = 0;
    virtual TIterator EndConst() const = 0;
    virtual TReverseIterator RBegin() = 0;
    virtual TReverseIterator RBeginConst() const = 0;
    virtual TReverseIterator REnd() = 0;
    virtual TReverseIterator REndConst() const = 0;
    virtual bool Insert(const TIterator& position, const T& value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& value) = 0;
    virtual bool PushFront(const T& value) = 0;
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    virtual bool Erase(const TIterator& position) = 0;
    virtual bool Clear() = 0;
    virtual bool Sort() = 0;

    // The end is asked for afresh on every step, so a list must not be appended to itself.
    virtual bool AppendAll(const THvList& other) {
        if (&other == this) return false;
        for (TIterator it = other.BeginConst(); !(it == other.EndConst()); ++it) {
            if (!PushBack(it.GetConst())) return false;
        }
        return true;
    }
    virtual int Size() const = 0;
    virtual bool IsRandomAccess() const = 0;
};

// Walks from first toward last and returns a handle at the first element equal to value, or a
// handle equal to last when there is none. The handles passed in are left as they were.
template <class T>
typename THvList<T>::TIterator HvListFind(const typename THvList<T>::TIterator& first,
                                          const typename THvList<T>::TIterator& last, const T& value) {
    typename THvList<T>::TIterator it = first;
    while (!(it == last)) {
        if (it.GetConst() == value) return it;
        ++it;
    }
    return it;
}

} // namespace TS50
