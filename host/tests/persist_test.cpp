/*
 * Checks how property bags become text and files and come back, how single properties are read and
 * written with defaults, and how the in-memory stream moves its position. The round-trip tests
 * turn a bag into text, parse that text and compare the second text with the first. The failure
 * tests look at the error's number, or at the file name and line its message starts with. File
 * tests write below the platform root, and the simulated write failure is shared state that has to
 * be switched off again.
 */
#include "host/persist.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace host {
namespace {

TEST(PropertyBagText, EveryTypeRoundTripsExactly) {
    auto bag = MakeObject<PropertyBag>();
    // Several values lose something if written with too few digits: 0.1f and 1/3 have no exact
    // decimal form, and 1/7 of a day is 3:25:42.857, not a whole second. The currency is a count
    // of ten-thousandths, so this one is -92233720368.5477.
    std::vector<std::pair<std::u16string, Variant>> values = {
        {u"Int", Variant(int16_t(-3))},
        {u"Long", Variant(2147483647)},
        {u"Single", Variant(0.1f)},
        {u"Double", Variant(1.0 / 3.0)},
        {u"Money", Variant(Currency{-922337203685477LL})},
        {u"When", Variant(Date{36526.75})},
        {u"Odd time", Variant(Date{1.0 / 7.0})},
        {u"Text", Variant(u"quote \" back \\ tab\t line\r\n é \u4E2D")},
        {u"Flag", Variant(true)},
        {u"Byte", Variant(uint8_t(200))},
        {u"Nothing", Variant::Null()},
        {u"Blank", Variant()},
    };
    for (const auto& [n, v] : values) ASSERT_EQ(bag->Write(n, v), S_OK);
    auto inner = MakeObject<PropertyBag>(Guid("{0BE35203-8F91-11CE-9DE3-00AA004BB851}"));
    inner->Write(u"Name", Variant(u"Arial"));
    bag->Write(u"Font",
               Variant::Unknown(ComPtr<IUnknown>(static_cast<IPropertyBag*>(inner.get()))));

    Result<std::string> saved = bag->ToText();
    ASSERT_TRUE(saved);
    const std::string& text = *saved;
    Result<ComPtr<PropertyBag>> back = PropertyBag::FromText(text, "t.bag");
    ASSERT_TRUE(back) << platform::Utf16ToUtf8(back.error().description);
    for (const auto& [n, v] : values) {
        Variant got;
        ASSERT_EQ((*back)->Read(n, &got), S_OK) << platform::Utf16ToUtf8(n);
        EXPECT_EQ(got, v) << platform::Utf16ToUtf8(n);
    }
    // Equal text also proves that the order of the names and the nested Font survive; the loop
    // above does not visit Font, which is not in the list.
    EXPECT_EQ(*(*back)->ToText(), text);
    EXPECT_NE(text.find("Object Font = {0BE35203-8F91-11CE-9DE3-00AA004BB851}\n    String Name = "
                        "\"Arial\"\nEnd\n"),
              std::string::npos)
        << text;
}

// The line counts from 1 and is where the reader has to report the damage.
struct DamagedCase {
    const char* text;
    int line;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << "line " << c.line;
}

class DamagedBag : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBag, NamesTheFileAndLine) {
    std::string path = platform::PlatformRoot() + "/damaged.bag";
    // The cases share one file name, so each writes its own text before loading.
    ASSERT_TRUE(platform::WriteFileAtomically(path, GetParam().text));
    Result<ComPtr<PropertyBag>> r = PropertyBag::LoadFromFile(path);
    ASSERT_FALSE(r);
    std::string message = platform::Utf16ToUtf8(r.error().description);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // for the first case the message has to begin with the path and ":2:".
    EXPECT_EQ(message.rfind(path + ":" + std::to_string(GetParam().line) + ":", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBag,
    ::testing::Values(
        DamagedCase{"Long A = 1\nLong B = x\n", 2}, DamagedCase{"Integer A = 40000\n", 1},
        DamagedCase{"Whatever A = 1\n", 1}, DamagedCase{"String S = \"open\n", 1},
        DamagedCase{"; ok\nString S = \"bad \\q\"\n", 2}, DamagedCase{"Long A 1\n", 1},
        DamagedCase{"Boolean B = yes\n", 1},
        DamagedCase{"Object F = {0BE35203-8F91-11CE-9DE3-00AA004BB851}\n", 1},
        DamagedCase{"End\n", 1}, DamagedCase{"Currency C = 1.23456\n", 1},
        DamagedCase{"Date D = 1\nDate D = nan\n", 2}, DamagedCase{"Date D = 1e300\n", 1},
        DamagedCase{"Date D = -657435\n", 1}, DamagedCase{"Single S = 1e39\n", 1},
        DamagedCase{"Double D = -1e999\n", 1}, DamagedCase{"String S = \"\\u-001\"\n", 1},
        DamagedCase{"String S = \"\\u 41a\"\n", 1}, DamagedCase{"String S = \"\\u0x41\"\n", 1}));

// The dates run from 1 January 100 to noon on 31 December 9999. An infinity spelled INF is a
// value, whereas a number too large for its type, such as -1e999 above, is an error.
TEST(PropertyBagText, KeepsTheEndsOfEachRangeAndInfinities) {
    Result<ComPtr<PropertyBag>> bag = PropertyBag::FromText(
        "Date First = -657434\nDate Last = 2958465.5\nSingle Big = 3.4028235E+38\n"
        "Double Tiny = 4.9E-324\nDouble Endless = -INF\nSingle Wide = INF\n",
        "t.bag");
    ASSERT_TRUE(bag) << platform::Utf16ToUtf8(bag.error().description);
    Variant v;
    ASSERT_EQ((*bag)->Read(u"Tiny", &v), S_OK);
    // 4.9E-324 is the smallest double above zero; a reader that treats underflow as zero or as an
    // error fails here.
    EXPECT_GT(v.R8(), 0.0);
    ASSERT_EQ((*bag)->Read(u"Endless", &v), S_OK);
    EXPECT_EQ(v.R8(), -std::numeric_limits<double>::infinity());
    Result<std::string> text = (*bag)->ToText();
    ASSERT_TRUE(text);
    Result<ComPtr<PropertyBag>> back = PropertyBag::FromText(*text, "back.bag");
    ASSERT_TRUE(back) << platform::Utf16ToUtf8(back.error().description);
    EXPECT_EQ(*(*back)->ToText(), *text);
}

TEST(PropertyBagText, LinesMayEndInSeveralCarriageReturns) {
    Result<ComPtr<PropertyBag>> bag =
        PropertyBag::FromText("Null Gone\r\r\nLong A = 5\r\r\n", "crcr.bag");
    ASSERT_TRUE(bag) << platform::Utf16ToUtf8(bag.error().description);
    // The Null line ends with its name, so a carriage return left over would become part of
    // "Gone".
    EXPECT_EQ((*bag)->Names(), (std::vector<std::u16string>{u"Gone", u"A"}));
    EXPECT_EQ(*(*bag)->ToText(), "Null Gone\nLong A = 5\n");
}

// Each Object line opens a nested bag: a file of many of them is refused
// past kMaxObjectDepth instead of exhausting the stack.
TEST(PropertyBagText, ObjectsNestedTooDeeplyAreRefused) {
    // Builds all the opening lines first and then as many End lines: a depth of 2 gives Object,
    // Object, End, End.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "Object F = {0BE35203-8F91-11CE-9DE3-00AA004BB851}\n";
        for (int i = 0; i < depth; ++i) text += "End\n";
        return text;
    };
    EXPECT_TRUE(PropertyBag::FromText(nested(kMaxObjectDepth), "ok.bag"));
    // Line n opens level n, so the first level refused is on line kMaxObjectDepth + 1, long before
    // the text ends.
    Result<ComPtr<PropertyBag>> deep = PropertyBag::FromText(nested(200000), "deep.bag");
    ASSERT_FALSE(deep);
    EXPECT_EQ(
        platform::Utf16ToUtf8(deep.error().description),
        "deep.bag:" + std::to_string(kMaxObjectDepth + 1) + ": objects are nested too deeply");
}

// `depth` bags, each nested in the one before, below an outer bag.
ComPtr<PropertyBag> NestedBags(int depth) {
    // The outer bag is not counted: a depth of 2 makes three bags.
    auto outer = MakeObject<PropertyBag>();
    PropertyBag* at = outer.get();
    for (int i = 0; i < depth; ++i) {
        auto inner = MakeObject<PropertyBag>(Guid("{0BE35203-8F91-11CE-9DE3-00AA004BB851}"));
        at->Write(u"F",
                  Variant::Unknown(ComPtr<IUnknown>(static_cast<IPropertyBag*>(inner.get()))));
        // The pointer owns nothing. It stays valid because the bag above keeps a reference to the
        // same object, which is also why a bag can be filled after it was written into its parent.
        at = inner.get();
    }
    return outer;
}

// What the reader takes is saved; one level more is refused when saving, and
// the file saved before stays as it was.
TEST(PropertyBagFile, SavingRefusesObjectsNestedDeeperThanLoadingTakes) {
    std::string path = platform::PlatformRoot() + "/nested.bag";
    ASSERT_TRUE(NestedBags(kMaxObjectDepth)->SaveToFile(path));
    Result<ComPtr<PropertyBag>> loaded = PropertyBag::LoadFromFile(path);
    ASSERT_TRUE(loaded) << platform::Utf16ToUtf8(loaded.error().description);
    const std::string saved = *platform::ReadWholeFile(path);

    // Saves to the same path, so the comparison below would show a file that was emptied or half
    // replaced before the refusal.
    Status deeper = NestedBags(kMaxObjectDepth + 1)->SaveToFile(path);
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error().number, kErrTypeMismatch);
    EXPECT_EQ(platform::Utf16ToUtf8(deeper.error().description), "objects are nested too deeply");
    EXPECT_EQ(*platform::ReadWholeFile(path), saved);
}

// A bag written into itself would nest without end: its text is refused.
TEST(PropertyBagText, ABagHoldingItselfHasNoText) {
    auto bag = MakeObject<PropertyBag>();
    bag->Write(u"Self", Variant::Unknown(ComPtr<IUnknown>(static_cast<IPropertyBag*>(bag.get()))));
    Result<std::string> text = bag->ToText();
    // This comes before the assertions: a failing ASSERT returns at once, and the bag would then
    // keep itself alive through its own reference.
    bag->Write(u"Self", Variant());  // lets the bag go
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().number, kErrTypeMismatch);
}

TEST(PropertyBagFile, MissingFileIsFileNotFoundAndAFailedSaveKeepsTheOldFile) {
    Result<ComPtr<PropertyBag>> missing =
        PropertyBag::LoadFromFile(platform::PlatformRoot() + "/none.bag");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, kErrFileNotFound);

    std::string path = platform::PlatformRoot() + "/keep.bag";
    auto bag = MakeObject<PropertyBag>();
    bag->Write(u"A", Variant(1));
    ASSERT_TRUE(bag->SaveToFile(path));
    bag->Write(u"B", Variant(std::u16string(5000, u'x')));
    // The setting outlasts the save, so it is lifted with -1 straight afterwards. The check
    // between is an EXPECT, which lets the test reach that line even when it fails.
    platform::testing::FailWritesAfter(20);
    EXPECT_FALSE(bag->SaveToFile(path));
    platform::testing::FailWritesAfter(-1);
    EXPECT_EQ(*platform::ReadWholeFile(path), "Long A = 1\n");
}

TEST(PropertyHelpers, ReadWithDefaultAndWriteLeavesDefaultsOut) {
    auto bag = MakeObject<PropertyBag>();
    ASSERT_TRUE(WriteProperty(bag.get(), u"Same", Variant(8), Variant(8)));
    // Integer 8 and Long 8 differ in type but count as equal, so nothing is written. Leaving a
    // value out is still a success.
    ASSERT_TRUE(WriteProperty(bag.get(), u"SameAfterConversion", Variant(int16_t(8)), Variant(8)));
    ASSERT_TRUE(WriteProperty(bag.get(), u"Different", Variant(9), Variant(8)));
    EXPECT_EQ(bag->Names(), std::vector<std::u16string>{u"Different"});

    EXPECT_EQ(*ReadProperty<int32_t>(bag.get(), u"absent", 5), 5);
    // The name was written as "Different": lookup ignores case.
    EXPECT_EQ(*ReadProperty<int32_t>(bag.get(), u"different", 5), 9);
    EXPECT_EQ(*ReadProperty<std::u16string>(bag.get(), u"Different", u""), u"9");
    bag->Write(u"Text", Variant(u"not a number"));
    // The default stands in only for a missing name; a value that is present but cannot be
    // converted is an error.
    Result<int32_t> bad = ReadProperty<int32_t>(bag.get(), u"Text", 0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().number, kErrInvalidPropertyValue);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(MemoryStream, WritesOverwritesSeeksAndReadsShortAtTheEnd) {
    auto s = MakeObject<MemoryStream>();
    uint32_t n = 0;
    ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
    EXPECT_EQ(n, 6u);
    uint64_t pos = 0;
    // Four back from the end of six bytes is position 2, so the next write replaces "cd" and the
    // length stays 6.
    ASSERT_EQ(s->Seek(-4, SeekOrigin::End, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
    ASSERT_EQ(s->Write("XY", 2, nullptr), S_OK);
    EXPECT_EQ(s->Bytes(), "abXYef");

    ASSERT_EQ(s->Seek(8, SeekOrigin::Begin, nullptr), S_OK);  // past the end: a write fills the gap
    ASSERT_EQ(s->Write("z", 1, nullptr), S_OK);
    // The length is given because the two zero bytes of the gap would otherwise end the literal
    // after "abXYef".
    EXPECT_EQ(s->Bytes(), std::string("abXYef\0\0z", 9));

    char buf[4] = {};
    // The last write left the position at 9, so this goes to 7, with one zero byte and "z" left.
    // Asking for four bytes yields two and S_FALSE, not a failure.
    ASSERT_EQ(s->Seek(-2, SeekOrigin::Current, nullptr), S_OK);
    EXPECT_EQ(s->Read(buf, 4, &n), S_FALSE);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0z", 2));
    // A target before the start is refused, unlike one past the end.
    EXPECT_EQ(s->Seek(-100, SeekOrigin::Current, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace host
