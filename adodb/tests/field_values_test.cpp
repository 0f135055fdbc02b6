// The values that cross between the data layer and automation: each stored
// value reads as the variant the host expects and writes back unchanged.
#include "adodb/field_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace adodb {
namespace {

using host::Variant;
using platform::data::Blob;
using platform::data::FieldType;
using platform::data::Value;

// One row of the table below. `read` is what ToVariant must give for `stored` under the column
// type `type`; the cases without `written` must come back from FromVariant exactly as stored.
struct ReadCase {
    const char* name;
    Value stored;
    FieldType type;
    Variant read;
    // What writing the read value back stores, where that is not `stored`
    // itself; a column of integer affinity turns both into the integer.
    std::optional<Value> written = std::nullopt;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case prints its
// name instead of a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, AStoredValueReadsAsItsVariantAndWritesBackUnchanged) {
    const ReadCase& c = GetParam();
    const Variant v = ToVariant(c.stored, c.type);
    EXPECT_EQ(v, c.read);
    if (c.type == FieldType::Boolean) return;  // True reads as -1, stores as 1
    host::Result<Value> back = FromVariant(v);
    // An assertion that stops the test, because the next line dereferences the result and a failed
    // conversion holds no value.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.written.value_or(c.stored));
}

// The element type is set by hand to match how binary columns read: an array of VT_UI1 with one
// variant per byte, in order.
host::SafeArray Bytes(std::initializer_list<uint8_t> b) {
    host::SafeArray a;
    a.elementType = host::VT_UI1;
    for (uint8_t x : b) a.elements.emplace_back(x);
    return a;
}

// The integer cases mark the steps by which a 64-bit value widens. -7 fits a 32-bit Long.
// 5000000000 is past 2147483647 but exact as a double, so it reads as 5e9. 9007199254740993 is
// 2^53 + 1, which a double would round to ...992, so it reads as text to keep its last digit.
INSTANTIATE_TEST_SUITE_P(
    Adodb, Reading,
    ::testing::Values(
        ReadCase{"Null", Value{}, FieldType::Text, Variant::Null()},
        ReadCase{"Long", Value{int64_t{-7}}, FieldType::Integer, Variant(int32_t{-7})},
        ReadCase{"BigExact", Value{int64_t{5000000000}}, FieldType::Integer, Variant(5e9),
                 Value{5e9}},
        ReadCase{"BigText", Value{int64_t{9007199254740993}}, FieldType::Integer,
                 Variant(u"9007199254740993"), Value{std::string("9007199254740993")}},
        ReadCase{"Double", Value{2.5}, FieldType::Double, Variant(2.5)},
        ReadCase{"Text", Value{std::string("Zoë")}, FieldType::Text, Variant(u"Zoë")},
        ReadCase{"Bytes", Value{Blob{0, 255}}, FieldType::Binary, Variant(Bytes({0, 255}))},
        ReadCase{"True", Value{int64_t{1}}, FieldType::Boolean, Variant(true)},
        ReadCase{"False", Value{int64_t{0}}, FieldType::Boolean, Variant(false)}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty variant stores the same default Value that the Null case reads from. A date goes in as
// month/day/year text without leading zeros, and an object is refused even when its pointer is
// null.
TEST(Writing, HostTypesStoreAsTheirNearestSqliteValue) {
    EXPECT_EQ(*FromVariant(Variant()), Value{});
    EXPECT_EQ(*FromVariant(Variant(true)), Value{int64_t{1}});
    EXPECT_EQ(*FromVariant(Variant(int16_t{3})), Value{int64_t{3}});
    // Currency counts ten-thousandths, so the raw 12345 stores as 12345 / 10000 = 1.2345.
    EXPECT_EQ(*FromVariant(Variant(host::Currency{12345})), Value{1.2345});
    EXPECT_EQ(*FromVariant(Variant(host::DateFromParts(2024, 2, 29))),
              Value{std::string("2/29/2024")});
    host::Result<Value> object = FromVariant(Variant(static_cast<host::IDispatch*>(nullptr)));
    ASSERT_FALSE(object);
    EXPECT_EQ(object.error().number, 3421);
    // The low word of the status repeats the number: 0x0D5D is 13 * 256 + 93 = 3421, under the
    // 0x800A0000 prefix.
    EXPECT_EQ(object.error().scode, static_cast<host::HRESULT>(0x800A0D5D));
}

struct BookmarkCase {
    const char* name;
    int64_t mark;
    Variant held;
};

void PrintTo(const BookmarkCase& c, std::ostream* os) {
    *os << c.name;
}

class Bookmarks : public ::testing::TestWithParam<BookmarkCase> {};

// Checks the form a bookmark is held in as well as the round trip, since a double that had lost
// its last digit would lead back to a neighbouring row.
TEST_P(Bookmarks, EveryRowIdComesBackAsItself) {
    const BookmarkCase& c = GetParam();
    const Variant v = BookmarkToVariant(c.mark);
    EXPECT_EQ(v, c.held);
    EXPECT_EQ(BookmarkFromVariant(v), std::optional<int64_t>(c.mark));
}

// The cases sit on both sides of 2^53, up to which a double holds every integer. 2^53 itself is
// still a double and one more becomes decimal text. The two int64 limits also travel as text, sign
// included.
INSTANTIATE_TEST_SUITE_P(
    Adodb, Bookmarks,
    ::testing::Values(BookmarkCase{"Small", 3, Variant(3.0)},
                      BookmarkCase{"LastExact", int64_t{1} << 53, Variant(9007199254740992.0)},
                      BookmarkCase{"PastExact", (int64_t{1} << 53) + 1,
                                   Variant(u"9007199254740993")},
                      BookmarkCase{"Lowest", std::numeric_limits<int64_t>::min(),
                                   Variant(u"-9223372036854775808")},
                      BookmarkCase{"Highest", std::numeric_limits<int64_t>::max(),
                                   Variant(u"9223372036854775807")}),
    [](const auto& info) { return std::string(info.param.name); });

// Each rejected value fails differently: a fraction, two magnitudes beyond int64 (about 9.22e18),
// a NaN, which compares false with everything, and digits with letters after them. A 32-bit
// integer is accepted, although BookmarkToVariant gives a double for small marks.
TEST(Bookmarks, ANumberWithAFractionOrOutOfRangeIsNoBookmark) {
    for (const Variant& v :
         {Variant(2.5), Variant(1e300), Variant(-1e19), Variant(std::nan("")), Variant(u"12abc")})
        EXPECT_EQ(BookmarkFromVariant(v), std::nullopt);
    EXPECT_EQ(BookmarkFromVariant(Variant(int32_t{7})), std::optional<int64_t>(7));
}

TEST(Errors, ClassicNumbersCarryTheRunTimeStatusAndProviderCodesTheirOwn) {
    // 3021 is 0x0BCD, so the expected status is again 0x800A0000 plus the number, whereas
    // kErrCommand below must give a status outside that range and keep its description.
    host::AutomationError e = ToAutomation(platform::data::DataFailure(3021));
    EXPECT_EQ(e.number, 3021);
    EXPECT_EQ(e.scode, static_cast<host::HRESULT>(0x800A0BCD));
    e = ToAutomation(platform::data::DataFailure(platform::data::kErrCommand, "near x"));
    EXPECT_EQ(e.scode, static_cast<host::HRESULT>(0x80040E14));
    EXPECT_EQ(e.description, u"near x");
}

}  // namespace
}  // namespace adodb
