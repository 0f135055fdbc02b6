// The file form, byte by byte against files the tests write themselves, and
// reading back: round trips, appended lists, damaged and truncated files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "slotkeeper/slot_list.h"
#include "test_support.h"

namespace slotkeeper {
namespace {

using host::Currency;
using host::Date;
using host::Variant;
using testing::Bytes;
using testing::Entries;
using testing::EntryList;

// The run time's number for a start position below 1.
constexpr int32_t kErrBadRecordNumber = 63;
constexpr int32_t kErrInvalidFileFormat = 321;

// Copies the value's bytes in the machine's own order, so the expected files are little-endian
// when the tests run on a little-endian machine. T must be trivially copyable.
template <class T>
Bytes LittleEndian(T value) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a list through the public calls: Add puts the entry at the end with the value 1, then
// SetValue replaces that value. The value is not converted to the declared type at this point,
// which lets tests set up entries that fail only when written. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
SlotList ListOf(EntryList entries, bool autoDetect = true) {
    SlotList list;
    list.SetAutoDetectVars(autoDetect);
    for (auto& [type, value] : entries) {
        host::Result<double> at = list.Add(type, -1);
        EXPECT_TRUE(at);
        EXPECT_TRUE(list.SetValue(*at, value));
    }
    return list;
}

class FileFormat : public testing::FileTest {};

// ---- one record of each type --------------------------------------------

struct RecordCase {
    // One row for each kind of value. The value set and the value read back may differ, since
    // writing converts to the declared type: the text "300" under type 2 comes back as the 16-bit
    // integer 300.
    const char* what;
    int32_t type;
    Variant value;
    Bytes valueBytes;  // without the type code
    Variant readBack;  // the value a read makes of them
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

// Each row runs twice; the bool of the tuple says whether the file carries type codes.
class Records : public FileFormat,
                public ::testing::WithParamInterface<std::tuple<RecordCase, bool>> {};

TEST_P(Records, AreWrittenByteByByteAndReadBack) {
    const auto& [c, autoDetect] = GetParam();
    SlotList list = ListOf({{c.type, c.value}}, autoDetect);
    // The type code goes in front as two bytes. The "long" row, for example, expects 03 00 04 03
    // 02 01 with types and 04 03 02 01 without.
    Bytes expected = autoDetect ? Concat({LittleEndian(static_cast<int16_t>(c.type)), c.valueBytes})
                                : c.valueBytes;

    host::Result<int32_t> end = list.PutVars(NameOf("r.bin"), false);
    ASSERT_TRUE(end);
    EXPECT_EQ(ReadBytes("r.bin"), expected);
    // Positions start at 1, so the place after the last byte is the size plus 1: 7 for the six
    // bytes of a typed long.
    EXPECT_EQ(*end, static_cast<int32_t>(expected.size()) + 1);

    // A typed read needs no preparation, as the file declares the entry. An untyped read needs a
    // list that already has an entry of the right type. It starts out empty, not with the 1 from
    // Add, because a type without value bytes leaves it untouched and the expected value for those
    // rows is empty.
    SlotList read = autoDetect ? SlotList() : ListOf({{c.type, Variant()}}, false);
    read.SetAutoDetectVars(autoDetect);
    host::Result<int32_t> readEnd = read.GetVars(NameOf("r.bin"), -1, 1);
    ASSERT_TRUE(readEnd);
    EXPECT_EQ(*readEnd, *end);
    EXPECT_EQ(Entries(read), (EntryList{{c.type, c.readBack}}));
}

// Some rows lose information on purpose. In the Windows-1252 row the first two characters become
// E9 and 80, while the third has no place in that code page and is written as a question mark,
// which is also what comes back. The number 7 as a Boolean is stored as FF FF and reads back as
// True.
const RecordCase kRecordCases[] = {
    {"integer", 2, Variant(int16_t{-2}), {0xFE, 0xFF}, Variant(int16_t{-2})},
    {"integer_from_text", 2, Variant(u"300"), {0x2C, 0x01}, Variant(int16_t{300})},
    {"long",
     3,
     Variant(int32_t{0x01020304}),
     {0x04, 0x03, 0x02, 0x01},
     Variant(int32_t{0x01020304})},
    {"long_rounds_halves_to_even", 3, Variant(2.5), {0x02, 0, 0, 0}, Variant(int32_t{2})},
    {"single", 4, Variant(1.5f), LittleEndian(1.5f), Variant(1.5f)},
    {"double", 5, Variant(-0.1), LittleEndian(-0.1), Variant(-0.1)},
    {"currency_is_amount_times_10000", 6, Variant(Currency{12345}), LittleEndian(int64_t{12345}),
     Variant(Currency{12345})},
    {"currency_from_double", 6, Variant(-2.5), LittleEndian(int64_t{-25000}),
     Variant(Currency{-25000})},
    {"date_1900_01_01_is_2", 7, Variant(host::DateFromParts(1900, 1, 1)), LittleEndian(2.0),
     Variant(Date{2.0})},
    {"date_with_time", 7, Variant(Date{-1.25}), LittleEndian(-1.25), Variant(Date{-1.25})},
    {"text", 8, Variant(u"abc"), {0x03, 0x00, 0x61, 0x62, 0x63}, Variant(u"abc")},
    {"empty_text", 8, Variant(u""), {0x00, 0x00}, Variant(u"")},
    {"text_in_windows_1252",
     8,
     Variant(u"\u00e9\u20ac\u4e2d"),
     {0x03, 0x00, 0xE9, 0x80, '?'},
     Variant(u"\u00e9\u20ac?")},
    {"text_from_number", 8, Variant(int32_t{42}), {0x02, 0x00, '4', '2'}, Variant(u"42")},
    {"boolean_true_is_ff_ff", 11, Variant(true), {0xFF, 0xFF}, Variant(true)},
    {"boolean_false", 11, Variant(false), {0x00, 0x00}, Variant(false)},
    {"boolean_from_number", 11, Variant(int32_t{7}), {0xFF, 0xFF}, Variant(true)},
    {"byte_200_is_c8", 17, Variant(uint8_t{200}), {0xC8}, Variant(uint8_t{200})},
    {"empty_value_as_long", 3, Variant(), {0, 0, 0, 0}, Variant(int32_t{0})},
    // A type without value bytes writes its code alone and reads no value.
    {"object_type", 9, Variant(int32_t{5}), {}, Variant()},
    {"negative_type", -3, Variant(u"x"), {}, Variant()},
};

INSTANTIATE_TEST_SUITE_P(Cases, Records,
                         ::testing::Combine(::testing::ValuesIn(kRecordCases), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a row apart, since test names
                             // within a suite must be unique.
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_typed" : "_untyped");
                         });

// ---- writing ---------------------------------------------------------------

TEST_F(FileFormat, AppendAddsAfterTheLastByteAndReplaceStartsAfresh) {
    // The nine bytes already there are not records, which shows that appending does not interpret
    // them. One typed byte record adds 2 + 1 bytes, so the end is 9 + 3 + 1 = 13.
    WriteBytes("a.bin", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    SlotList list = ListOf({{17, Variant(uint8_t{200})}});
    EXPECT_EQ(*list.PutVars(NameOf("a.bin"), true), 13);
    EXPECT_EQ(ReadBytes("a.bin"), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x11, 0x00, 0xC8}));
    EXPECT_EQ(*list.PutVars(NameOf("a.bin"), false), 4);
    EXPECT_EQ(ReadBytes("a.bin"), (Bytes{0x11, 0x00, 0xC8}));
    // An empty list writes nothing.
    EXPECT_EQ(*SlotList().PutVars(NameOf("a.bin"), false), 1);
    EXPECT_EQ(ReadBytes("a.bin"), Bytes{});
    // Appending creates a file that does not exist, even when the list has nothing to write.
    EXPECT_EQ(*SlotList().PutVars(NameOf("new.bin"), true), 1);
    EXPECT_TRUE(platform::FileExists(PathOf("new.bin")));
}

// An entry that cannot be written, and whether the file carries type codes. The conversion and
// text length cases do not depend on the type code, so two of them run in both forms.
struct StopCase {
    const char* what;
    int32_t type;
    Variant value;
    bool autoDetect;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.what;
}

class QuietEnd : public FileFormat, public ::testing::WithParamInterface<StopCase> {};

// The entry that cannot be written ends the writing without an error: the
// records before it stay, the file ends after the last whole record, and the
// result says where.
TEST_P(QuietEnd, KeepsTheRecordsBeforeTheEntryThatCannotBeWritten) {
    const StopCase& c = GetParam();
    // The bad entry stands between two good ones. The integer 2 after it must not reach the file,
    // which tells stopping apart from skipping the bad entry and going on.
    SlotList list = ListOf({{2, Variant(int16_t{1})}, {c.type, c.value}, {2, Variant(int16_t{2})}},
                           c.autoDetect);
    host::Result<int32_t> end = list.PutVars(NameOf("q.bin"), false);
    ASSERT_TRUE(end);
    // Only the first integer is expected. With types that is 4 bytes and an end of 5; a 6-byte
    // file would mean that the type code of the failed entry was left behind.
    Bytes expected = c.autoDetect ? Bytes{0x02, 0x00, 0x01, 0x00} : Bytes{0x01, 0x00};
    EXPECT_EQ(ReadBytes("q.bin"), expected);
    EXPECT_EQ(*end, static_cast<int32_t>(expected.size()) + 1);
}

// The limits are tested one step beyond: 32768 and -32769 do not fit a signed 16-bit type code,
// and a text of 32768 characters does not fit a signed 16-bit length. The value 40000 overflows
// type 2, and -1 is below the range of an unsigned byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietEnd,
    ::testing::Values(StopCase{"text_as_long", 3, Variant(u"abc"), true},
                      StopCase{"text_as_long_untyped", 3, Variant(u"abc"), false},
                      StopCase{"overflow_as_integer", 2, Variant(int32_t{40000}), true},
                      StopCase{"negative_byte", 17, Variant(int32_t{-1}), true},
                      StopCase{"null_as_text", 8, Variant::Null(), true},
                      StopCase{"text_of_32768", 8, Variant(std::u16string(32768, u'x')), true},
                      StopCase{"text_of_32768_untyped", 8, Variant(std::u16string(32768, u'x')),
                               false},
                      StopCase{"type_code_above_16_bits", 32768, Variant(), true},
                      StopCase{"type_code_below_16_bits", -32769, Variant(), true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileFormat, ATypeCodeBeyond16BitsIsNoObstacleWhenTypesAreNotWritten) {
    // Type 40000 does not fit 16 bits, but without type codes it is not written, and it calls for
    // no value bytes. The file therefore holds just the byte of the second entry, and the end is
    // 2.
    SlotList list = ListOf({{40000, Variant()}, {17, Variant(uint8_t{1})}}, false);
    EXPECT_EQ(*list.PutVars(NameOf("t.bin"), false), 2);
    EXPECT_EQ(ReadBytes("t.bin"), Bytes{0x01});
}

TEST_F(FileFormat, TheLongestTextFitsItsLength) {
    // 32767 is the largest length a signed 16-bit number holds. Reading the text back shows that
    // this length is not taken for a negative one.
    SlotList list = ListOf({{8, Variant(std::u16string(32767, u'x'))}});
    // The type code, the length and the text, plus 1 for the position after them: 32772.
    EXPECT_EQ(*list.PutVars(NameOf("l.bin"), false), 2 + 2 + 32767 + 1);
    SlotList read;
    EXPECT_EQ(*read.GetVars(NameOf("l.bin"), -1, 1), 2 + 2 + 32767 + 1);
    EXPECT_EQ(read.Value(0)->Str().size(), 32767u);
}

TEST_F(FileFormat, AWriteTheSystemRefusesEndsQuietlyWhereItStopped) {
    SlotList list = ListOf({{3, Variant(int32_t{1})}});
    // The device opens but takes no byte, so the call succeeds with the starting position as its
    // result. A caller can notice the short write only from the returned position.
    host::Result<int32_t> end = list.PutVars(u"/dev/full", false);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 1);
}

TEST_F(FileFormat, PutVarsRaisesAFailureToOpen) {
    SlotList list = ListOf({{3, Variant(int32_t{1})}});
    // The folder does not exist, so nothing is opened and there is no position to return. This is
    // an error, unlike a write that is refused after a successful open.
    host::Result<int32_t> end = list.PutVars(NameOf("none/x.bin"), false);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().number, host::kErrPathNotFound);
}

// ---- reading -----------------------------------------------------------------

const EntryList kEveryType = {
    {2, Variant(int16_t{-32768})},
    {3, Variant(int32_t{2147483647})},
    {4, Variant(-3.25f)},
    {5, Variant(1e300)},
    {6, Variant(Currency{-9223372036854775807LL})},
    {7, Variant(host::DateFromParts(2026, 12, 17, 10, 30, 15))},
    {8, Variant(u"Ein gr\u00fcner \u20ac-Schein")},
    {11, Variant(true)},
    {11, Variant(false)},
    {17, Variant(uint8_t{255})},
    {8, Variant(u"")},
    {0, Variant()},
    {9, Variant()},
};

class RoundTrip : public FileFormat, public ::testing::WithParamInterface<bool> {};

// Writes the list of all types once and reads it into a second list, with and without type codes
// in the file. The empty text and the last two entries, whose types have no value bytes, check
// that short records do not shift what is read after them.
TEST_P(RoundTrip, AListOfEveryTypeReadsBackAsItWasWritten) {
    const bool autoDetect = GetParam();
    SlotList list = ListOf(kEveryType, autoDetect);
    host::Result<int32_t> end = list.PutVars(NameOf("all.bin"), false);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, static_cast<int32_t>(ReadBytes("all.bin").size()) + 1);

    // Without the types in the file, the reader's list declares them.
    SlotList read;
    read.SetAutoDetectVars(autoDetect);
    if (!autoDetect) {
        // Add leaves the integer 1 in each entry; the read then overwrites it wherever the type
        // has value bytes.
        for (auto& [type, value] : kEveryType) ASSERT_TRUE(read.Add(type, -1));
    }
    EXPECT_EQ(*read.GetVars(NameOf("all.bin"), -1, 1), *end);
    auto expected = kEveryType;
    // An entry of a type without value bytes gets nothing from the file: an
    // empty value from a typed read, the reader's own value otherwise.
    if (!autoDetect) {
        // Entries 11 and 12 have the types 0 and 9. An untyped read does not touch them, so they
        // still hold the 1 from Add. The two indexes depend on the order of kEveryType and must
        // follow any change to it.
        expected[11].second = Variant(int32_t{1});
        expected[12].second = Variant(int32_t{1});
    }
    EXPECT_EQ(Entries(read), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "typed" : "untyped"; });

// Shows how several lists share one file: the position each read returns is the StartPos of the
// next.
TEST_F(FileFormat, TwoAppendedListsReadBackFromTheFirstResult) {
    SlotList first = ListOf({{8, Variant(u"one")}, {3, Variant(int32_t{1})}});
    SlotList second = ListOf({{5, Variant(2.5)}, {11, Variant(true)}, {8, Variant(u"two")}});
    host::Result<int32_t> firstEnd = first.PutVars(NameOf("two.bin"), false);
    host::Result<int32_t> secondEnd = second.PutVars(NameOf("two.bin"), true);
    ASSERT_TRUE(firstEnd && secondEnd);
    EXPECT_EQ(*secondEnd, static_cast<int32_t>(ReadBytes("two.bin").size()) + 1);

    SlotList read;
    // The count limits the read to the first list; -1 would run on into the second. The two
    // records take 7 and 6 bytes, so the read ends at 14.
    host::Result<int32_t> at = read.GetVars(NameOf("two.bin"), first.Count(), 1);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, *firstEnd);
    EXPECT_EQ(Entries(read), Entries(first));
    // The second list takes 10 + 4 + 7 = 21 bytes, which brings the end to 35. The list afterwards
    // equals the second one alone, because a typed read replaces what was there.
    EXPECT_EQ(*read.GetVars(NameOf("two.bin"), -1, *at), *secondEnd);
    EXPECT_EQ(Entries(read), Entries(second));
}

TEST_F(FileFormat, VarCountZeroEmptiesTheListAndReadsNothing) {
    WriteBytes("z.bin", {0x02, 0x00, 0x05, 0x00});
    SlotList list = ListOf({{3, Variant(int32_t{1})}});
    // Nothing is read, so the result is the start position although the file holds a whole record.
    EXPECT_EQ(*list.GetVars(NameOf("z.bin"), 0, 1), 1);
    EXPECT_EQ(list.Count(), 0);
    // The list is empty, so index 0 reaches the spare element, and its type must be back to 0
    // instead of the 3 of the old entry.
    EXPECT_EQ(*list.VType(0), 0);
}

TEST_F(FileFormat, UntypedReadsKeepTheTypesAndCountAndIgnoreVarCount) {
    WriteBytes("u.bin", {0x07, 0x00, 0x2A});
    SlotList list = ListOf(
        {{2, Variant()}, {9, Variant(u"kept")}, {17, Variant()}, {3, Variant(int32_t{5})}}, false);
    // VarCount is 1, yet all four entries are visited. The first takes 07 00, the second takes no
    // bytes and keeps its text, the third takes 2A, which is 42. Nothing is left for the fourth,
    // so it becomes empty and loses its old 5, while its type stays.
    EXPECT_EQ(*list.GetVars(NameOf("u.bin"), 1, 1), 4);
    EXPECT_EQ(Entries(list), (EntryList{{2, Variant(int16_t{7})},
                                        {9, Variant(u"kept")},
                                        {17, Variant(uint8_t{42})},
                                        {3, Variant()}}));
}

// A file that is short or odd but still readable, with the list and the end position a typed read
// must give.
struct DamageCase {
    const char* what;
    Bytes file;
    double varCount;
    int32_t startPos;
    EntryList entries;  // what the list holds afterwards
    int32_t result;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.what;
}

class Damaged : public FileFormat, public ::testing::WithParamInterface<DamageCase> {};

// A value whose bytes run past the end is empty, with no error, and the
// position stays at the end (never beyond the length + 1). A start beyond
// the end reads nothing: the position is the start.
TEST_P(Damaged, FilesReadWithoutErrorAndEndAtTheirEnd) {
    const DamageCase& c = GetParam();
    WriteBytes("d.bin", c.file);
    // The list starts with an entry of its own, so a case that expects no entries also shows that
    // the old one was dropped.
    SlotList list = ListOf({{5, Variant(9.0)}});
    host::Result<int32_t> end = list.GetVars(NameOf("d.bin"), c.varCount, c.startPos);
    ASSERT_TRUE(end) << end.error().number;
    EXPECT_EQ(*end, c.result);
    EXPECT_EQ(Entries(list), c.entries);
}

// A code cut short still makes an entry: the lone last byte 05 gives type 0, not 5, with an empty
// value. A text that claims 32767 bytes but has one is empty, not the one character. When a count
// asks for more than the file has, the rest are entries of type 0. A start inside a record is
// taken as the start of one: from position 3, the bytes 11 00 07 read as the byte 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, Damaged,
    ::testing::Values(DamageCase{"empty_file", {}, -1, 1, {}, 1},
                      DamageCase{
                          "truncated_long", {0x03, 0x00, 0x01, 0x02}, -1, 1, {{3, Variant()}}, 5},
                      DamageCase{"truncated_type_code",
                                 {0x02, 0x00, 0x01, 0x00, 0x05},
                                 -1,
                                 1,
                                 {{2, Variant(int16_t{1})}, {0, Variant()}},
                                 6},
                      DamageCase{"text_longer_than_the_file",
                                 {0x08, 0x00, 0xFF, 0x7F, 0x61},
                                 -1,
                                 1,
                                 {{8, Variant()}},
                                 6},
                      DamageCase{"unknown_type_codes",
                                 {0x34, 0x12, 0xFD, 0xFF, 0x11, 0x00, 0x07},
                                 -1,
                                 1,
                                 {{0x1234, Variant()}, {-3, Variant()}, {17, Variant(uint8_t{7})}},
                                 8},
                      DamageCase{"boolean_other_than_minus_one",
                                 {0x0B, 0x00, 0x01, 0x00},
                                 -1,
                                 1,
                                 {{11, Variant(true)}},
                                 5},
                      DamageCase{"more_wanted_than_the_file_has",
                                 {0x11, 0x00, 0x07},
                                 3,
                                 1,
                                 {{17, Variant(uint8_t{7})}, {0, Variant()}, {0, Variant()}},
                                 4},
                      DamageCase{"start_inside_a_record",
                                 {0x02, 0x00, 0x11, 0x00, 0x07},
                                 -1,
                                 3,
                                 {{17, Variant(uint8_t{7})}},
                                 6},
                      DamageCase{"start_at_the_end", {0x02, 0x00}, -1, 3, {}, 3},
                      DamageCase{"start_beyond_the_end", {0x02, 0x00}, -1, 100, {}, 100},
                      DamageCase{"start_just_beyond_the_end", {0x02, 0x00}, -1, 4, {}, 4},
                      DamageCase{"start_beyond_the_end_with_a_count",
                                 {0x02, 0x00},
                                 2,
                                 100,
                                 {{0, Variant()}, {0, Variant()}},
                                 100}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileFormat, ReadsPastTheEndWithoutTypesEmptyTheValues) {
    // After the integer one byte is left, too few for the four of type 3. That value becomes
    // empty, not a number made from a partial read, and the position still moves to the end, 4.
    // Type 9 needs no bytes and keeps its text.
    WriteBytes("p.bin", {0x05, 0x00, 0x01});
    SlotList list =
        ListOf({{2, Variant(int16_t{1})}, {3, Variant(int32_t{1})}, {9, Variant(u"kept")}}, false);
    EXPECT_EQ(*list.GetVars(NameOf("p.bin"), -1, 1), 4);
    EXPECT_EQ(Entries(list),
              (EntryList{{2, Variant(int16_t{5})}, {3, Variant()}, {9, Variant(u"kept")}}));
}

// A read that must fail as a whole, with the error number it must give.
struct FailCase {
    const char* what;
    Bytes file;
    bool autoDetect;
    double varCount;
    int32_t startPos;
    int32_t error;
    // Has a default so that only the row for the missing file needs to set it.
    bool noFile = false;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadFailures : public FileFormat, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReadFailures, RaiseTheRunTimesErrorAndLeaveTheListAsItWas) {
    const FailCase& c = GetParam();
    // When noFile is set, the file is not created, so the open itself fails.
    if (!c.noFile) WriteBytes("f.bin", c.file);
    // The entries are a double and a text, so the untyped case reads eight bytes for the double
    // before it gets to the text length.
    SlotList list = ListOf({{5, Variant(9.0)}, {8, Variant(u"x")}}, c.autoDetect);
    const auto before = Entries(list);
    host::Result<int32_t> end = list.GetVars(NameOf("f.bin"), c.varCount, c.startPos);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().number, c.error);
    // Matters most for the two cases with a bad text length, where a value is read successfully
    // before the error. If values went straight into the list, its first entry would already be
    // changed.
    EXPECT_EQ(Entries(list), before);
}

// Both start cases fail, with and without types, whereas the count cases all run with types, since
// VarCount is ignored otherwise. NaN is refused with the same error as a count below -1. In the
// typed text case a byte record is read first, then FF FF gives the length -1; in the untyped one,
// eight zero bytes fill the double and 00 80 gives -32768.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFailures,
    ::testing::Values(
        FailCase{"missing_file", {}, true, -1, 1, host::kErrFileNotFound, true},
        FailCase{"start_zero", {0x02, 0x00}, true, -1, 0, kErrBadRecordNumber},
        FailCase{"start_negative", {0x02, 0x00}, false, -1, -5, kErrBadRecordNumber},
        FailCase{"var_count_minus_two", {0x02, 0x00}, true, -2, 1, host::kErrInvalidCall},
        FailCase{"var_count_nan", {0x02, 0x00}, true, std::nan(""), 1, host::kErrInvalidCall},
        // Refused before anything is made: no gigabytes of empty entries.
        FailCase{"var_count_huge", {0x02, 0x00}, true, 1e12, 1, host::kErrOutOfMemory},
        FailCase{"negative_text_length",
                 {0x11, 0x00, 0x01, 0x08, 0x00, 0xFF, 0xFF, 0x61},
                 true,
                 -1,
                 1,
                 kErrInvalidFileFormat},
        FailCase{"negative_text_length_untyped",
                 {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x61},
                 false,
                 -1,
                 1,
                 kErrInvalidFileFormat}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileFormat, NegativeVarCountsAreFineWhenTheFileHoldsNoTypes) {
    WriteBytes("n.bin", {0x01, 0x00});
    SlotList list = ListOf({{2, Variant()}}, false);
    // With type codes, -7 would fail with error 5. Here the list's single entry decides what is
    // read, two bytes, so the end is 3.
    EXPECT_EQ(*list.GetVars(NameOf("n.bin"), -7, 1), 3);
    EXPECT_EQ(*list.Value(0), Variant(int16_t{1}));
}

// A file too long for 32-bit positions (a sparse file, so no disk is used).
TEST_F(FileFormat, AFileBeyond32BitPositionsIsAnOverflow) {
    {
        // Opened with the system's own calls because ftruncate can set the length without writing
        // any data.
        int fd = ::open(PathOf("big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The length is 2147483647, the largest 32-bit signed number. The position after the last
        // byte would be 2147483648, one more than the result can hold, so this is the shortest
        // file that must fail. The result is kept in a variable so that the descriptor is closed
        // before a skip leaves the test.
        const bool sized = ::ftruncate(fd, int64_t{std::numeric_limits<int32_t>::max()}) == 0;
        ::close(fd);
        if (!sized) GTEST_SKIP() << "this file system takes no sparse file of 2 GB";
    }
    SlotList list = ListOf({{17, Variant(uint8_t{1})}});
    // The overflow is reported as an error and not as a quiet end, because there is no valid
    // position to return.
    host::Result<int32_t> appended = list.PutVars(NameOf("big.bin"), true);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().number, host::kErrOverflow);
    // The start position is fine and the file opens, so it is the length alone that makes the read
    // fail.
    host::Result<int32_t> read = list.GetVars(NameOf("big.bin"), -1, 1);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().number, host::kErrOverflow);
    // The failed read must not have replaced the list, although typed reads normally do.
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace slotkeeper
