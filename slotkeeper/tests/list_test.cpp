// The list itself: entries by position, the spare element of an empty list,
// index rounding, and the failures that must leave the list as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace slotkeeper {
namespace {

using host::Variant;
using testing::Entries;
using testing::EntryList;

// A list of `types`, entry i holding the 32-bit integer 10 + i.
SlotList ListOf(std::vector<int32_t> types) {
    SlotList list;
    for (size_t i = 0; i < types.size(); ++i) {
        // Index -1 appends, so entry i lands at position i and the SetValue below writes the entry
        // just added. ListOf({2, 5}) gives (2, 10), (5, 11).
        EXPECT_TRUE(list.Add(types[i], -1));
        EXPECT_TRUE(list.SetValue(static_cast<double>(i), Variant(static_cast<int32_t>(10 + i))));
    }
    return list;
}

// Number and text must both match, so a right number with a wording of its own fails too.
// ASSERT_FALSE leaves just this helper, before error() would be read from a success; the calling
// test goes on.
void ExpectError(const host::Status& s, int32_t number) {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().number, number);
    EXPECT_EQ(s.error().description, host::StandardDescription(number));
}

template <class T>
void ExpectError(const host::Result<T>& r, int32_t number) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().number, number);
    EXPECT_EQ(r.error().description, host::StandardDescription(number));
}

TEST(SlotList, ANewListIsEmptyWithTypesInTheFileAndOneSpareElement) {
    SlotList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.AutoDetectVars());
    // Position 0 can be read and dereferenced although Count is 0; position 1 already fails.
    EXPECT_EQ(*list.VType(0), 0);
    EXPECT_TRUE(list.Value(0)->IsEmpty());
    ExpectError(list.Value(1), host::kErrSubscriptOutOfRange);
    ExpectError(list.VType(-1), host::kErrSubscriptOutOfRange);
}

TEST(SlotList, AddAppendsOrInsertsMovingLaterEntriesUp) {
    SlotList list = ListOf({2, 5});
    host::Result<double> at = list.Add(3, 0);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, 0);
    // Add gave the new entry the integer 1, and the entries holding 10 and 11 moved up by one.
    EXPECT_EQ(Entries(list),
              (EntryList{
                  {3, Variant(int32_t{1})}, {2, Variant(int32_t{10})}, {5, Variant(int32_t{11})}}));
    EXPECT_EQ(*list.Add(8, -1), 3);  // append
    EXPECT_EQ(*list.Add(11, 4), 4);  // at Count: append too
    // The types are 3, 2, 5, 8, 11 here, so 17 goes between 2 and 5.
    EXPECT_EQ(*list.Add(17, 2), 2);
    std::vector<int32_t> types;
    for (auto& [t, v] : Entries(list)) types.push_back(t);
    EXPECT_EQ(types, (std::vector<int32_t>{3, 2, 17, 5, 8, 11}));
}

TEST(SlotList, AddOutsideZeroToCountFailsAndLeavesTheListAsItWas) {
    // With Count at 2, 2.6 fails because it rounds to 3. The huge values and NaN have no usable
    // position at all and must fail in the same way.
    for (double index : {3.0, -2.0, 2.6, 1e300, -1e300, std::nan("")}) {
        SlotList list = ListOf({2, 5});
        const auto before = Entries(list);
        ExpectError(list.Add(3, index), host::kErrSubscriptOutOfRange);
        EXPECT_EQ(Entries(list), before) << index;
        ExpectError(list.Value(2), host::kErrSubscriptOutOfRange);  // no growth
    }
}

TEST(SlotList, IndexesRoundToTheNearestWholeNumberHalvesToEven) {
    SlotList list = ListOf({2, 3, 5});
    // 0.5 and 2.5 tell halves-to-even from rounding halves up: they give positions 0 and 2, not 1
    // and 3.
    EXPECT_EQ(*list.Value(0.5), Variant(int32_t{10}));
    EXPECT_EQ(*list.Value(1.5), Variant(int32_t{12}));
    EXPECT_EQ(*list.Value(2.5), Variant(int32_t{12}));
    EXPECT_EQ(*list.Value(1.4999), Variant(int32_t{11}));
    // The half goes to zero, so entry 0 is read; -0.51 goes to -1, which Value rejects.
    EXPECT_EQ(*list.Value(-0.5), Variant(int32_t{10}));
    ExpectError(list.Value(-0.51), host::kErrSubscriptOutOfRange);
    // -0.6 rounds to -1, the append marker.
    EXPECT_EQ(*list.Add(8, -0.6), 3);
    ExpectError(list.SetVType(3.5, 7), host::kErrSubscriptOutOfRange);  // 4 is past the end
    // 2.5 means position 2, so type 5 becomes 7 and the appended 8 at position 3 stays.
    ASSERT_TRUE(list.SetVType(2.5, 7));
    EXPECT_EQ(*list.VType(2), 7);
    EXPECT_EQ(*list.VType(3), 8);
}

TEST(SlotList, AnEntrysTypeNeedNotMatchItsValue) {
    SlotList list = ListOf({2});
    // SetValue and SetVType each change their own half of the entry and do not check it against
    // the other.
    ASSERT_TRUE(list.SetValue(0, Variant(u"text")));
    ASSERT_TRUE(list.SetVType(0, 12345));
    EXPECT_EQ(*list.Value(0), Variant(u"text"));
    EXPECT_EQ(*list.VType(0), 12345);
}

TEST(SlotList, RemoveMovesLaterEntriesDownAndAnIndexBeyondRemovesTheLast) {
    SlotList list = ListOf({2, 3, 5});
    // 7 lies past position 2, so the last entry (5, 12) goes.
    ASSERT_TRUE(list.Remove(7));
    EXPECT_EQ(Entries(list), (EntryList{{2, Variant(int32_t{10})}, {3, Variant(int32_t{11})}}));
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(Entries(list), (EntryList{{3, Variant(int32_t{11})}}));
}

TEST(SlotList, RemoveFailsOnAnEmptyListOrANegativeIndexChangingNothing) {
    SlotList empty;
    ExpectError(empty.Remove(0), host::kErrSubscriptOutOfRange);
    EXPECT_EQ(empty.Count(), 0);

    SlotList list = ListOf({2, 3});
    const auto before = Entries(list);
    // -1 means "append" to Add alone; Remove treats it as out of range.
    ExpectError(list.Remove(-1), host::kErrSubscriptOutOfRange);
    // NaN must not count as an index beyond the end, which would remove the last entry.
    ExpectError(list.Remove(std::nan("")), host::kErrSubscriptOutOfRange);
    EXPECT_EQ(Entries(list), before);
}

TEST(SlotList, TheSpareElementIsResetWhenTheListEmptiesAndTakenByTheFirstAdd) {
    SlotList list = ListOf({5});
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(*list.VType(0), 0);
    EXPECT_TRUE(list.Value(0)->IsEmpty());

    // The spare element is read and written, but is not an entry.
    ASSERT_TRUE(list.SetVType(0, 5));
    ASSERT_TRUE(list.SetValue(0, Variant(2.5)));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(*list.Value(0), Variant(2.5));
    // Position 0 holds 2.5, yet Remove goes by Count and fails.
    ExpectError(list.Remove(0), host::kErrSubscriptOutOfRange);

    // Add overwrites the spare element, so the type 5 and value 2.5 written above do not show
    // through.
    EXPECT_EQ(*list.Add(3, -1), 0);
    EXPECT_EQ(*list.VType(0), 3);
    EXPECT_EQ(*list.Value(0), Variant(int32_t{1}));
}

TEST(SlotList, ClearRemovesEveryEntryAndResetsTheSpareElement) {
    SlotList list = ListOf({2, 3, 5});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    ExpectError(list.Value(1), host::kErrSubscriptOutOfRange);

    // The list is already empty here, so this checks that Clear resets the spare element even with
    // no entry to remove.
    ASSERT_TRUE(list.SetVType(0, 8));
    list.Clear();
    EXPECT_EQ(*list.VType(0), 0);
}

}  // namespace
}  // namespace slotkeeper
