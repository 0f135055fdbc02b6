// The one registry of the run time's error numbers: each number's standard
// text and the status code the dispatch boundary reports for it.
#include "host/errors.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A row pairs a number with its expected text; the status code is worked out from the number, so
// it needs no column.
struct NumberCase {
    int32_t number;
    const char16_t* text;
};

class RuntimeErrorTest : public ::testing::TestWithParam<NumberCase> {};

// Runs once for each row, so a wrong text or code is reported for its own number.
TEST_P(RuntimeErrorTest, CarriesTheStandardTextAndTheRunTimesStatusCode) {
    const NumberCase& c = GetParam();
    AutomationError error = RuntimeError(c.number);
    EXPECT_EQ(error.number, c.number);
    EXPECT_EQ(error.description, c.text);
    // The status code is the number added to 0x800A0000: 31999 is 0x7CFF, which gives 0x800A7CFF.
    // Both sides are unsigned because the code has its top bit set and would be negative as a
    // signed 32-bit value.
    EXPECT_EQ(uint32_t(error.scode), 0x800A0000u + uint32_t(c.number));
    // The reverse step lets a caller that holds only the status code get the number back.
    EXPECT_EQ(ErrorNumberOf(error.scode), c.number) << "the number comes back from the code";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(FormsAndCollections, RuntimeErrorTest, ::testing::Values(
    NumberCase{kErrInvalidFileFormat,         u"Invalid file format"},
    NumberCase{kErrNoArrayElement,            u"Control array element doesn't exist"},
    NumberCase{kErrObjectNotArray,            u"Object not an array"},
    NumberCase{kErrAlreadyLoaded,             u"Object already loaded"},
    NumberCase{kErrInvalidPropertyValue,      u"Invalid property value"},
    NumberCase{kErrInvalidPropertyArrayIndex, u"Invalid property array index"},
    NumberCase{kErrTextReadOnly,              u"'Text' property is read-only"},
    NumberCase{kErrInvalidPicture,            u"Invalid picture"},
    NumberCase{kErrIndexOutOfBounds,          u"Index out of bounds"},
    NumberCase{kErrElementNotFound,           u"Element not found"},
    NumberCase{kErrKeyNotUnique,              u"Key is not unique in collection"},
    NumberCase{31999,                         u"Application-defined or object-defined error"}));
// clang-format on

}  // namespace
}  // namespace host
