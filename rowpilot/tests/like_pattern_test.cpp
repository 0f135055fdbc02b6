// The like-pattern test behind the bar's flags.
#include "rowpilot/like_pattern.h"

#include <gtest/gtest.h>

namespace rowpilot {
namespace {

// One row of the table below; `matches` is the value Like must return, so a row never stands for a
// pattern that fails with an error.
struct LikeCase {
    const char16_t* text;
    const char16_t* pattern;
    bool matches;
};

class LikeTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikeTest, MatchesAsTheRunTimeDoes) {
    host::Result<bool> r = Like(GetParam().text, GetParam().pattern);
    // Stops the case when Like returns an error, since the next line reads the value.
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, GetParam().matches);
}

// "[]" matches empty text but not "A", so an empty class takes up no character; in "[A-]" the last
// hyphen stands for itself.
INSTANTIATE_TEST_SUITE_P(
    Rowpilot, LikeTest,
    ::testing::Values(LikeCase{u"F", u"[FN]", true}, LikeCase{u"f", u"[FN]", false},
                      LikeCase{u"A", u"[]", false}, LikeCase{u"", u"[]", true},
                      LikeCase{u"C", u"[A-Z]", true}, LikeCase{u"A", u"[!A]", false},
                      LikeCase{u"O", u"[!A]", true}, LikeCase{u"-", u"[A-]", true},
                      LikeCase{u"abc", u"a*c", true}, LikeCase{u"a1", u"a#", true},
                      LikeCase{u"ab", u"a?", true}, LikeCase{u"abd", u"a*c", false}));

TEST(LikeErrors, AMalformedClassIsAnInvalidPattern) {
    // The first class never closes; the second has its range running backwards.
    for (const char16_t* pattern : {u"[AB", u"[Z-A]"}) {
        host::Result<bool> r = Like(u"A", pattern);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().number, 93);
        EXPECT_EQ(r.error().description, u"Invalid pattern string");
    }
}

}  // namespace
}  // namespace rowpilot
