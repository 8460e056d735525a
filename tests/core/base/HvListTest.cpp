/*
 * Holds the linked list and the vector-backed list to the same behaviour through their common
 * THvList interface, then checks where they differ. The typed suite runs each shared test once per
 * list kind, covering insertion, erasure, walking, handles and searching. Separate tests cover the
 * linked list's front operations, stable sort and element ownership, and the operations the vector
 * list refuses. Mutating calls report success as a bool, so a refusal shows up as false with the
 * contents unchanged.
 */
#include "core/base/THvLinkList.h"
#include "core/base/THvVectorList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace TS50;

namespace {

// Accepting the base type lets one helper walk either list kind. The loop relies on nothing but
// ==, ++ and dereferencing.
template <class T> std::vector<T> Forward(THvList<T>& list) {
    std::vector<T> out;
    for (auto it = list.Begin(); !(it == list.End()); ++it)
        out.push_back(*it);
    return out;
}

// Walks from the last element using reverse handles, which catches backward links that a forward
// walk would not reveal.
template <class T> std::vector<T> Backward(THvList<T>& list) {
    std::vector<T> out;
    for (auto it = list.RBegin(); !(it == list.REnd()); ++it)
        out.push_back(*it);
    return out;
}

// Equal keys must keep their creation order when sorted.
struct Keyed {
    int key;
    int id;
    // Only the key takes part, so elements with equal keys are equivalent and their ids reveal
    // whether a sort swapped them.
    bool operator<(const Keyed& o) const { return key < o.key; }
};

// The fixture is empty; it exists to carry the list type into the typed tests.
template <class L> class HvListBoth : public ::testing::Test {};
using ListKinds = ::testing::Types<THvLinkList<int>, THvVectorList<int>>;
TYPED_TEST_SUITE(HvListBoth, ListKinds);

} // namespace

TYPED_TEST(HvListBoth, EmptyListHasNoElements) {
    TypeParam list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Size(), 0);
    EXPECT_TRUE(list.Begin() == list.End());
    EXPECT_TRUE(list.RBegin() == list.REnd());
    // Popping an empty list counts as success and leaves it empty.
    EXPECT_TRUE(list.PopBack());
    EXPECT_TRUE(list.IsEmpty());
}

TYPED_TEST(HvListBoth, InsertEraseAndWalkBothWays) {
    TypeParam list;
    list.PushBack(1);
    list.PushBack(2);
    // Insert places the value before the handle, so End() appends and Begin() prepends.
    EXPECT_TRUE(list.Insert(list.End(), 3));   // appends
    EXPECT_TRUE(list.Insert(list.Begin(), 0)); // prepends
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Backward<int>(list), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(list.Front(), 0);
    EXPECT_EQ(list.Back(), 3);

    auto it = list.Begin();
    ++it;
    // The handle points at the value 1, the second element. It is not used again after the erase.
    EXPECT_TRUE(list.Erase(it));
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(list.Erase(list.End())); // erasing at the end changes nothing
    EXPECT_EQ(list.Size(), 3);

    TypeParam other;
    // The other list is empty, so this handle is also an end position. It is still refused,
    // whereas the list's own End() above was accepted.
    EXPECT_FALSE(list.Erase(other.Begin())); // a handle of another list is refused
    EXPECT_FALSE(list.Insert(other.End(), 9));
    EXPECT_EQ(list.Size(), 3);
}

TYPED_TEST(HvListBoth, AppendAllKeepsOrderAndRefusesItself) {
    TypeParam a, b;
    a.PushBack(1);
    a.PushBack(2);
    for (int v : {3, 4, 5})
        b.PushBack(v);
    EXPECT_TRUE(a.AppendAll(b));
    EXPECT_EQ(Forward<int>(a), (std::vector<int>{1, 2, 3, 4, 5}));
    // Appending a list to itself would mean walking elements while adding more behind them; the
    // call returns false and the size stays 5.
    EXPECT_FALSE(a.AppendAll(a));
    EXPECT_EQ(a.Size(), 5);
}

TYPED_TEST(HvListBoth, HandlesCopyAndPostIncrement) {
    TypeParam list;
    for (int v : {10, 20, 30})
        list.PushBack(v);
    auto it = list.Begin();
    // Post-increment returns a handle to the old position, which must stay valid and independent
    // while the original moves on.
    auto before = it++;
    EXPECT_EQ(*before, 10);
    EXPECT_EQ(*it, 20);

    // A copied handle has its own position: advancing it to 30 leaves the original at 20.
    auto copy = it;
    ++copy;
    EXPECT_EQ(*copy, 30);
    EXPECT_EQ(*it, 20);

    copy = copy; // self-assignment keeps the position
    EXPECT_EQ(*copy, 30);
    --copy;
    EXPECT_TRUE(copy == it);

    // A default-constructed handle is null, and both copy construction and assignment must carry
    // that state over, even onto a handle that had a position.
    typename THvList<int>::TIterator null;
    typename THvList<int>::TIterator nullCopy(null);
    EXPECT_TRUE(nullCopy.IsNull());
    copy = null;
    EXPECT_TRUE(copy.IsNull());
}

TYPED_TEST(HvListBoth, FindReturnsFirstMatchOrLast) {
    TypeParam list;
    // Searching an empty range returns the end handle, the same answer as for a missing value.
    EXPECT_TRUE(HvListFind(list.BeginConst(), list.EndConst(), 1) == list.EndConst());
    for (int v : {4, 7, 7, 9})
        list.PushBack(v);
    auto begin = list.BeginConst();
    auto found = HvListFind(begin, list.EndConst(), 7);
    EXPECT_EQ(*begin, 4); // the handles passed in stay where they were
    ++begin;
    // The advanced handle is at index 1, so this proves that the first of the two sevens was
    // found.
    EXPECT_TRUE(found == begin);
    EXPECT_TRUE(HvListFind(list.BeginConst(), list.EndConst(), 5) == list.End());
}

TEST(HvLinkList, FrontOperationsAndOrder) {
    THvLinkList<int> list;
    list.PushBack(1);
    list.PushBack(2);
    EXPECT_TRUE(list.PushFront(3));
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Backward<int>(list), (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(list.PopFront());
    EXPECT_EQ(list.Front(), 1);
    EXPECT_FALSE(list.IsRandomAccess());
}

TEST(HvLinkList, SortIsStable) {
    THvLinkList<Keyed> list;
    for (Keyed k : {Keyed{5, 0}, Keyed{1, 1}, Keyed{5, 2}, Keyed{0, 3}})
        list.PushBack(k);
    EXPECT_TRUE(list.Sort());
    std::vector<int> ids;
    for (auto it = list.Begin(); !(it == list.End()); ++it)
        ids.push_back(it->id);
    // The sorted keys are 0, 1, 5, 5, and the two fives keep their order of insertion, id 0 before
    // id 2.
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 0, 2}));
}

TEST(HvLinkList, PointerElementsAreSharedNotOwned) {
    // The shared pointers own the integers, while the lists below hold raw pointers to them.
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    THvLinkList<int*> copy;
    {
        // Allocated on the heap so that it can be destroyed before the assigned copy is read.
        auto* source = new THvLinkList<int*>;
        for (int* p : {a.get(), b.get(), c.get()})
            source->PushBack(p);
        copy = *source;
        THvLinkList<int*> constructed(*source);
        EXPECT_EQ(Forward<int*>(constructed), Forward<int*>(*source));
        // The copy-constructed list has its own chain, so this push must not change the size of
        // the source.
        constructed.PushBack(a.get());
        EXPECT_EQ(source->Size(), 3);
        delete source; // the objects pointed to stay alive (ASan would report otherwise)
    }
    EXPECT_EQ(Forward<int*>(copy), (std::vector<int*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(*copy.Back(), 3);
}

TEST(HvLinkList, SharedElementsAreReleasedOnErase) {
    auto item = std::make_shared<int>(7);
    THvLinkList<std::shared_ptr<int>> list;
    list.PushBack(item);
    // One reference belongs to the local variable and one to the list's element; erasing must give
    // the second back.
    EXPECT_EQ(item.use_count(), 2);
    list.Erase(list.Begin());
    EXPECT_EQ(item.use_count(), 1);
}

TEST(HvVectorList, FrontOperationsAndSortAreRefused) {
    THvVectorList<int> list;
    for (int v : {3, 1, 2})
        list.PushBack(v);
    // Refused operations return false and must leave the order 3, 1, 2 as it was.
    EXPECT_FALSE(list.PushFront(0));
    EXPECT_FALSE(list.PopFront());
    EXPECT_FALSE(list.Sort());
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(list.IsRandomAccess());
    EXPECT_TRUE(list.First() == list.Begin());
}
