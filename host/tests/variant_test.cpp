/*
 * Table-driven and hand-written checks of Variant and its conversions. Each table row becomes its
 * own test: a row with an error number must fail with that error, and a row with 0 must produce
 * the listed value. The remaining tests cover what the tables cannot: that copies share no
 * storage, that writes through a reference reach the caller's variable, and that dates survive
 * formatting and parsing. The tests share no state, so they can run in any order.
 */
#include "host/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text.h"

namespace host {
namespace {

// One row of the conversion table. `expected` is ignored when errorNumber is not 0, so failing
// rows leave it as {}.
struct ConversionCase {
    const char* what;
    Variant from;
    VarType to;
    Variant expected;     // when the conversion succeeds
    int32_t errorNumber;  // 0 when it succeeds
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. Without it a failing row is printed as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.what;
}

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, FollowTheRunTimesRules) {
    const ConversionCase& c = GetParam();
    Result<Variant> r = ChangeType(c.from, c.to);
    if (c.errorNumber != 0) {
        // The streamed message is evaluated only when the assertion fails, which is when r holds a
        // value to read.
        ASSERT_FALSE(r) << "converted to " << VarTypeName(r->vt());
        EXPECT_EQ(r.error().number, c.errorNumber);
        // The description must be the standard text for the number, so a conversion cannot attach
        // wording of its own.
        EXPECT_EQ(r.error().description, StandardDescription(c.errorNumber));
        return;
    }
    ASSERT_TRUE(r) << "error " << r.error().number;
    // The text serves the failure message only. ToStr can itself fail, for example on Null, and
    // "?" then stands in.
    Result<std::u16string> text = ToStr(*r);
    // Equality includes the type: a Long 2 does not satisfy a row that expects an Integer 2.
    EXPECT_EQ(*r, c.expected) << VarTypeName(r->vt()) << " "
                              << platform::Utf16ToUtf8(text ? *text : u"?");
}

// Rows sit on the edges of the rules. 32767.5 lies between 32767 and 32768, goes to the even 32768
// and so no longer fits an Integer. Currency is scaled before it is rounded: 1.23455 becomes
// 12345.5, then 12346, while a scaled 25000 is 2.5 and gives 2. Day 2.0 is two days after 30
// December 1899, hence 1/1/1900, and 0.75 of a day is 6 PM. A Single must print as 1.1, without
// the extra digits that widening to Double would show.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        ConversionCase{"half rounds to even down", Variant(2.5), VT_I2, Variant(int16_t(2)), 0},
        ConversionCase{"half rounds to even up", Variant(3.5), VT_I2, Variant(int16_t(4)), 0},
        ConversionCase{"negative half", Variant(-2.5), VT_I4, Variant(-2), 0},
        ConversionCase{"rounding past the range", Variant(32767.5), VT_I2, {}, kErrOverflow},
        ConversionCase{"long overflow", Variant(2147483648.0), VT_I4, {}, kErrOverflow},
        ConversionCase{"byte range", Variant(-1), VT_UI1, {}, kErrOverflow},
        ConversionCase{"byte", Variant(200), VT_UI1, Variant(uint8_t(200)), 0},
        ConversionCase{"numeric text", Variant(u" 12 "), VT_I4, Variant(12), 0},
        ConversionCase{"text with fraction", Variant(u"1.5e1"), VT_R8, Variant(15.0), 0},
        ConversionCase{"hex text", Variant(u"&HFF"), VT_I4, Variant(255), 0},
        ConversionCase{"hex Integer is signed", Variant(u"&HFFFF"), VT_I4, Variant(-1), 0},
        ConversionCase{"thousands separator", Variant(u"1,000"), VT_I4, Variant(1000), 0},
        ConversionCase{"letters", Variant(u"abc"), VT_I4, {}, kErrTypeMismatch},
        ConversionCase{"empty text", Variant(u""), VT_R8, {}, kErrTypeMismatch},
        ConversionCase{"null to number", Variant::Null(), VT_I4, {}, kErrInvalidUseOfNull},
        ConversionCase{"null to text", Variant::Null(), VT_BSTR, {}, kErrInvalidUseOfNull},
        ConversionCase{"empty to number", Variant(), VT_I2, Variant(int16_t(0)), 0},
        ConversionCase{"empty to text", Variant(), VT_BSTR, Variant(u""), 0},
        ConversionCase{"true is minus one", Variant(true), VT_I4, Variant(-1), 0},
        ConversionCase{"number to boolean", Variant(7), VT_BOOL, Variant(true), 0},
        ConversionCase{"text True", Variant(u"true"), VT_BOOL, Variant(true), 0},
        ConversionCase{"boolean to text", Variant(false), VT_BSTR, Variant(u"False"), 0},
        ConversionCase{"currency scaled with even rounding", Variant(1.23455), VT_CY,
                       Variant(Currency{12346}), 0},
        ConversionCase{"currency half to even", Variant(Currency{25000}), VT_I2,
                       Variant(int16_t(2)), 0},
        ConversionCase{"currency text", Variant(Currency{-12345}), VT_BSTR, Variant(u"-1.2345"), 0},
        ConversionCase{"date text", Variant(Date{2.0}), VT_BSTR, Variant(u"1/1/1900"), 0},
        ConversionCase{"text to date", Variant(u"1/1/1900"), VT_DATE, Variant(Date{2.0}), 0},
        ConversionCase{"date and time", Variant(u"12/30/1899 6:00:00 PM"), VT_DATE,
                       Variant(Date{0.75}), 0},
        ConversionCase{"time only", Variant(Date{0.5}), VT_BSTR, Variant(u"12:00:00 PM"), 0},
        ConversionCase{"date out of range", Variant(3e6), VT_DATE, {}, kErrOverflow},
        ConversionCase{"double text", Variant(0.1), VT_BSTR, Variant(u"0.1"), 0},
        ConversionCase{"large double text", Variant(1e20), VT_BSTR, Variant(u"1E+20"), 0},
        ConversionCase{"single text", Variant(1.1f), VT_BSTR, Variant(u"1.1"), 0},
        ConversionCase{"error value", Variant::Error(5), VT_I4, {}, kErrTypeMismatch}),
    [](const auto& info) {
        // The test name comes from `what`, so two rows must still differ once their punctuation is
        // replaced: "a b" and "a-b" would collide.
        std::string n = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here. The cast is needed because
        // isalnum is undefined for a negative char.
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// Val reads the number a text starts with, as far as it goes.
struct ValCase {
    const char16_t* text;
    double value;
    long error;  // 0, or the error Val fails with
};

// The quotes make leading blanks and the empty text visible in a failure report.
void PrintTo(const ValCase& c, std::ostream* os) {
    *os << '"' << platform::Utf16ToUtf8(c.text) << '"';
}

class ValTest : public ::testing::TestWithParam<ValCase> {};

// Exact comparison works because each expected value in the table, such as 0.25 for "2.5D-1x", has
// an exact binary form.
TEST_P(ValTest, ReadsTheLeadingNumber) {
    Result<double> v = Val(GetParam().text);
    if (GetParam().error != 0) {
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().number, GetParam().error);
        return;
    }
    ASSERT_TRUE(v) << v.error().number;
    EXPECT_EQ(*v, GetParam().value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ValTest, ::testing::Values(
    ValCase{u"", 0, 0},
    ValCase{u"abc", 0, 0},
    ValCase{u"12abc", 12, 0},
    ValCase{u"  -3.5)", -3.5, 0},
    ValCase{u" 1 2\t3\n4", 1234, 0},          // blanks, tabs and line feeds anywhere
    ValCase{u"1,000", 1, 0},                  // a comma ends the number
    ValCase{u"1e2", 100, 0},
    ValCase{u"2.5D-1x", 0.25, 0},
    ValCase{u"7e", 7, 0},                     // no exponent without its digits
    ValCase{u"7e+x", 7, 0},
    ValCase{u".5", 0.5, 0},
    ValCase{u"&H10)", 16, 0},
    ValCase{u"&hff", 255, 0},
    ValCase{u"&HFFFF", -1, 0},                // four digits read as an Integer
    ValCase{u"&HFFFF&", 65535, 0},            // the Long marker
    ValCase{u"&H10000", 65536, 0},
    ValCase{u"&HFFFFFFFF", -1, 0},
    ValCase{u"&O17", 15, 0},
    ValCase{u"&O8", 0, 0},                    // no octal digit
    ValCase{u"&H", 0, 0},
    ValCase{u"&H123456789", 0, kErrOverflow},
    ValCase{u"1e999", 0, kErrOverflow}));
// clang-format on

TEST(Variant, CopiesOwnTheirTextAndArrays) {
    Variant a(u"text");
    Variant b = a;
    // Overwriting the source frees its string, so b can still read "text" only if the copy
    // allocated its own.
    a = Variant(1);
    EXPECT_EQ(b.Str(), u"text");

    SafeArray arr{VT_I4, 1, {Variant(1), Variant(2)}};
    Variant x(arr), y = x;
    // Array() gives access to the variant's own storage, so this changes x alone; y must keep its
    // 1.
    x.Array().elements[0] = Variant(9);
    EXPECT_EQ(y.Array().elements[0], Variant(1));
    EXPECT_EQ(y.vt(), VT_I4 | VT_ARRAY);
}

TEST(Variant, ByReferenceReadsAndWritesTheCallersStorage) {
    int32_t n = 5;
    Variant ref = Variant::ByRef(&n);
    EXPECT_EQ(ref.Deref(), Variant(5));
    // The reference has a Long pointee, so the text is converted to 42 before it is stored.
    ASSERT_TRUE(ref.AssignThrough(Variant(u"42")));
    EXPECT_EQ(n, 42);
    // 1e12 is beyond a Long. The conversion fails before anything is written, which is why n must
    // still be 42 below.
    Status overflow = ref.AssignThrough(Variant(1e12));
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error().number, kErrOverflow);
    EXPECT_EQ(n, 42);

    Variant inner(u"old");
    // A Variant pointee takes the new value with its type, so the String becomes a Double instead
    // of 3.5 being turned into text.
    ASSERT_TRUE(Variant::ByRef(&inner).AssignThrough(Variant(3.5)));
    EXPECT_EQ(inner, Variant(3.5));
}

TEST(Variant, DatesRoundTripThroughTextAcrossTheEpoch) {
    // The values cover a whole day, a time before the epoch, noon on 1/1/2000, the epoch itself
    // and 12/31/9999.
    for (double d : {2.0, -1.25, 36526.5, 0.0, 2958465.0}) {
        Result<Date> back = ParseDate(FormatDate(Date{d}));
        ASSERT_TRUE(back) << d;
        EXPECT_DOUBLE_EQ(back->days, d);
    }
    // In a negative date the fraction still counts forward from midnight: -1.25 is day -1, 29
    // December, plus a quarter of a day, not 1.25 days before the epoch.
    EXPECT_EQ(FormatDate(Date{-1.25}), u"12/29/1899 6:00:00 AM");
    EXPECT_FALSE(ParseDate(u"2/30/2001"));
    EXPECT_FALSE(ParseDate(u"13:00 PM"));
}

}  // namespace
}  // namespace host
