// The gauge's rules without pixels: the segment size setter, the repair of
// values, the caption's macros and the lengths along the bar.
#include <gtest/gtest.h>

#include <climits>

#include "fillgauge/gauge.h"

namespace fillgauge {
namespace {

// Checks the arithmetic behind the gauge by calling SegmentSizeFor, NormaliseValues, ExpandMacros
// and BarLengths directly and comparing the results with literal tables. Values is filled in the
// order minimum, current, normal limit, danger limit, so {0, 20, 27, 40} is a gauge standing at 20
// of 40.
TEST(SegmentSize, FollowsTheStyle) {
    struct Case {
        int32_t style, requested, stored;
    };
    // Style 2 stores 20 whatever is asked, style 3 keeps the request but goes no lower than 2 (-4
    // becomes 2), and the other styles tried, 9 included, store 2.
    for (Case c : {Case{2, 7, 20}, Case{2, 1, 20}, Case{3, 1, 2}, Case{3, 2, 2}, Case{3, 7, 7},
                   Case{1, 7, 2}, Case{0, 7, 2}, Case{9, 50, 2}, Case{3, -4, 2}}) {
        EXPECT_EQ(SegmentSizeFor(c.style, c.requested), c.stored)
            << "style " << c.style << ", size " << c.requested;
    }
}

struct RepairCase {
    const char* name;
    Values before, after;
};

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, LeavesAConsistentScale) {
    Values v = GetParam().before;
    // The repair works in place. For {50, 20, 27, 40} the limits 50 and 27 change places, then
    // current 20 rises to the new minimum 27 and danger 40 to the new normal limit 50.
    NormaliseValues(v);
    const Values& want = GetParam().after;
    EXPECT_EQ(v.minimal, want.minimal);
    EXPECT_EQ(v.current, want.current);
    EXPECT_EQ(v.normalZone, want.normalZone);
    EXPECT_EQ(v.dangerZone, want.dangerZone);
}

// Equal minimum and normal limits would leave no scale to divide by, so the normal limit becomes
// the minimum plus 100. At INT32_MAX that sum would overflow, and the minimum drops by 100
// instead.
INSTANTIATE_TEST_SUITE_P(
    Gauge, Repair,
    ::testing::Values(
        RepairCase{"Defaults", {0, 20, 27, 40}, {0, 20, 27, 40}},
        RepairCase{"MinimumAboveNormalAreExchanged", {50, 20, 27, 40}, {27, 27, 50, 50}},
        RepairCase{"EqualMinimumAndNormalGiveAScaleOf100", {10, 20, 10, 40}, {10, 20, 110, 110}},
        RepairCase{"CurrentAboveDangerIsCut", {0, 500, 27, 40}, {0, 40, 27, 40}},
        RepairCase{"CurrentBelowMinimumIsRaised", {0, -5, 27, 40}, {0, 0, 27, 40}},
        RepairCase{"EqualAtTheTopOfTheRangeMoveTheMinimumDown",
                   {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                   {INT32_MAX - 100, INT32_MAX, INT32_MAX, INT32_MAX}},
        RepairCase{"TheWidestScale",
                   {INT32_MIN, 0, INT32_MIN + 1, INT32_MAX},
                   {INT32_MIN, 0, INT32_MIN + 1, INT32_MAX}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Caption, MacrosAreReplacedByTheValues) {
    const Values v{-5, 20, 27, 40};
    struct Case {
        std::u16string text;
        std::string shown;
    };
    // Macro letters match in either case. An @ without a known letter after it stays as text and
    // scanning resumes at the next character, so "@@C" gives "@20". The last case expects
    // single-byte Windows-1252 output, with ? for a character that has no place there.
    for (const Case& c : {
             Case{u"Value = @C", "Value = 20"},
             Case{u"Range @m..@D", "Range -5..40"},
             Case{u"@c@C", "2020"},
             Case{u"@@C", "@20"},
             Case{u"@@@n", "@@27"},
             Case{u"ends in @", "ends in @"},
             Case{u"@Q and @1", "@Q and @1"},
             Case{u"", ""},
             Case{u"\u00e9t\u00e9 \u20ac @M \u4e00", "\xe9t\xe9 \x80 -5 ?"},
         }) {
        EXPECT_EQ(ExpandMacros(c.text, v), c.shown);
    }
}

TEST(Caption, LongTextsAndExtremeValuesAreExpandedWhole) {
    const Values v{INT32_MIN, 0, 0, INT32_MAX};
    std::u16string text;
    std::string want;
    // Each round adds 21 characters, 4200 in all, so a result cut at a fixed buffer size would
    // show.
    for (int i = 0; i < 200; ++i) {
        text += u"@M@D";
        want += "-21474836482147483647";
    }
    EXPECT_EQ(ExpandMacros(text, v), want);
}

TEST(Lengths, DivideBeforeMultiplyingAndTruncate) {
    struct Case {
        Values v;
        int32_t extent;
        int64_t filled, normal;
    };
    // Multiplying first would give 23 * 200 / 40 = 115 instead of 114. A negative extent yields
    // positive lengths: 27 / 40 * 30 = 20.25, cut to 20. The last case spans 2^32 - 1, which a
    // 32-bit signed difference cannot hold.
    for (const Case& c : {
             Case{{0, 20, 27, 40}, 200, 100, 135},
             Case{{0, 30, 27, 40}, 200, 150, 135},
             Case{{0, 23, 27, 40}, 200, 114, 135},  // 23 / 40 * 200 is just below 115
             Case{{0, 40, 27, 40}, 200, 200, 135},
             Case{{0, 20, 27, 40}, -30, 15, 20},  // an inverted bar
             Case{{INT32_MIN, INT32_MAX, 0, INT32_MAX}, 1000, 1000, 500},
         }) {
        Lengths d = BarLengths(c.v, c.extent);
        EXPECT_EQ(d.filled, c.filled) << c.v.current << " on " << c.extent;
        EXPECT_EQ(d.normal, c.normal) << c.v.normalZone << " on " << c.extent;
    }
}

}  // namespace
}  // namespace fillgauge
