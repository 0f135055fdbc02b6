// Persistence of the control: the property list and its order, the load
// rules, property bags with wrong or absurd values, and the binary stream
// layout, cut at every byte.
#include <gtest/gtest.h>

#include "glowplate/tests/plate_fixture.h"
#include "host/persist.h"
#include "host/stream_persist.h"

namespace glowplate {
namespace {

using namespace glowplate::testing;
using host::ComPtr;
using host::MakeObject;
using host::PropertyBag;

// The order in which values are saved, matching kProperties entry by entry. The one name that
// differs is BackgroundColor, which is saved under that name but applied through the property
// BackColor.
const std::vector<std::u16string> kSavedNames = {
    u"DigitsTotal", u"DigitsAfterComma", u"ShowLeadingZeros", u"Text",        u"Style",
    u"Thickness",   u"Height",           u"BackgroundColor",  u"ActiveColor", u"UnActiveColor",
    u"BorderStyle", u"OffsetLeft",       u"OffsetTop"};

// The property each saved name is applied through, and a value that is not
// its default.
struct Property {
    std::u16string property;
    // changed is what ChangeAll sets; initial is what a new control holds, and so what must remain
    // when a load does not reach the property.
    Variant changed, initial;
};
// The order matters: streams carry no names, so an entry is known only by its position, and the
// cut test computes offsets from this list. Each changed value must come back from its setter as
// given, hence the odd Thickness and Height and the 3 decimals within 12 digits.
const std::vector<Property> kProperties = {
    {u"DigitsTotal", Variant(12), Variant(8)},
    {u"DigitsAfterComma", Variant(3), Variant(2)},
    {u"ShowLeadingZeros", Variant(1), Variant(0)},
    {u"Text", Variant(u"-3.25"), Variant(u"0")},
    {u"Style", Variant(1), Variant(0)},
    {u"Thickness", Variant(5), Variant(3)},
    {u"Height", Variant(31), Variant(23)},
    {u"BackColor", Variant(0x102030), Variant(0)},
    {u"ActiveColor", Variant(static_cast<int32_t>(0x80000008u)), Variant(0xFF)},
    {u"UnActiveColor", Variant(0x405060), Variant(0x80)},
    {u"BorderStyle", Variant(2), Variant(3)},
    {u"OffsetLeft", Variant(-4), Variant(10)},
    {u"OffsetTop", Variant(7), Variant(10)}};

class PersistenceTest : public PlateTest {
  protected:
    void ChangeAll() {
        // Goes through the property names as a script would, so the setters and their checks run.
        // In list order DigitsTotal is already 12 when DigitsAfterComma is set.
        for (const Property& p : kProperties)
            ASSERT_TRUE(host::PutProperty(plate_.get(), p.property, p.changed));
    }
    std::string SavedStream() {
        auto stream = MakeObject<host::MemoryStream>();
        // true asks the control to clear its needs-saving flag along with the save.
        EXPECT_EQ(plate_.As<host::IPersistStreamInit>()->Save(stream.get(), true), host::S_OK);
        return stream->Bytes();
    }
    static HRESULT LoadStream(IDispatch* object, std::string bytes) {
        // The stream gets its own copy of the bytes, so a test can load the same string into
        // several objects, or cut it first.
        auto stream = MakeObject<host::MemoryStream>(std::move(bytes));
        ComPtr<IDispatch> holder(object);
        return holder.As<host::IPersistStreamInit>()->Load(stream.get());
    }
    static HRESULT LoadBag(IDispatch* object, PropertyBag* bag) {
        ComPtr<IDispatch> holder(object);
        return holder.As<host::IPersistPropertyBag>()->Load(bag);
    }
};

TEST_F(PersistenceTest, SavingWritesEveryNameInOrderDefaultsIncluded) {
    auto bag = MakeObject<PropertyBag>();
    ComPtr<host::IPersistPropertyBag> persist = plate_.As<host::IPersistPropertyBag>();
    ASSERT_EQ(persist->InitNew(), host::S_OK);
    iface_->PutText(u"1");
    // S_OK means changed and S_FALSE unchanged. Both are success codes, so a test for mere success
    // could not tell them apart.
    ASSERT_EQ(plate_.As<host::IPersistStreamInit>()->IsDirty(), host::S_OK);
    // The last argument does not ask for all properties, yet the control writes defaults as well,
    // as the full list of names shows.
    ASSERT_EQ(persist->Save(bag.get(), true, false), host::S_OK);
    EXPECT_EQ(bag->Names(), kSavedNames);
    Variant back;
    ASSERT_EQ(bag->Read(u"BackgroundColor", &back), host::S_OK);
    EXPECT_EQ(back, Variant(0));
    EXPECT_EQ(plate_.As<host::IPersistStreamInit>()->IsDirty(), host::S_FALSE)
        << "saving clears the needs-saving flag";
}

TEST_F(PersistenceTest, LoadSkipsAbsentNamesAndAppliesPresentOnesThroughTheSetters) {
    auto onlyText = MakeObject<PropertyBag>();
    onlyText->Write(u"Text", Variant(u"3.5"));
    ASSERT_EQ(LoadBag(plate_.get(), onlyText.get()), host::S_OK);
    EXPECT_EQ(iface_->DigitsTotal(), 8);
    EXPECT_EQ(iface_->Thickness(), 3);
    // "3.5" with the default 8 cells and 2 decimals: five blanks, 3 with its point, 5, and a
    // filling 0. The cells show that the load formatted the text and did not just store it.
    EXPECT_EQ(Cells(iface_.get()), (std::vector<int32_t>{0, 0, 0, 0, 0, 0x6D | 0x80, 0x6B, 0x77}));

    auto pair = MakeObject<PropertyBag>();
    // Written to the bag before DigitsTotal on purpose. If the load followed the order of the bag,
    // 5 would be checked against the default total of 8 and accepted.
    pair->Write(u"DigitsAfterComma", Variant(5));
    pair->Write(u"DigitsTotal", Variant(4));
    pair->Write(u"Thickness", Variant(4));
    ASSERT_EQ(LoadBag(plate_.get(), pair.get()), host::S_OK);
    EXPECT_EQ(iface_->DigitsTotal(), 4) << "DigitsTotal is applied first";
    EXPECT_EQ(iface_->DigitsAfterComma(), 2) << "then 5 is rejected";
    // The loaded 4 went through the setter, which raises an even thickness to 5.
    EXPECT_EQ(iface_->Thickness(), 5);

    auto rejected = MakeObject<PropertyBag>();
    // Above the 32 cells there are, so the setter refuses it and the 4 from the previous load
    // stays.
    rejected->Write(u"DigitsTotal", Variant(40));
    ASSERT_EQ(LoadBag(plate_.get(), rejected.get()), host::S_OK) << "a rejection is not a failure";
    EXPECT_EQ(iface_->DigitsTotal(), 4);
}

struct HostileCase {
    const char* name;
    // The name in the bag, which can differ from the property checked afterwards: BackgroundColor
    // is read back as BackColor, and the huge Text case looks at DigitsTotal instead of comparing
    // a million characters.
    std::u16string savedName;
    // Convertible values are accepted: the text "12" becomes 12, true becomes -1, and Currency
    // counts ten-thousandths, so 123456 is 12.3456 and gives 12. Values that cannot be converted
    // or do not fit, such as "abc" or 1e12, leave the default.
    Variant value;
    std::u16string property;
    Variant expected;  // what the property holds after the load
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class HostileBagTest : public PersistenceTest, public ::testing::WithParamInterface<HostileCase> {};

// Each bag also holds a good OffsetTop after the bad value: the load goes on.
TEST_P(HostileBagTest, LoadsWhatItCanAndNeverCrashes) {
    const HostileCase& c = GetParam();
    auto bag = MakeObject<PropertyBag>();
    bag->Write(c.savedName, c.value);
    // OffsetTop is the last property loaded, so finding 21 there shows that the bad value stopped
    // none of the others.
    bag->Write(u"OffsetTop", Variant(21));
    HRESULT hr = LoadBag(plate_.get(), bag.get());
    // Either result is accepted, as a bad value may be reported or passed over; what counts is the
    // state checked below.
    EXPECT_TRUE(hr == host::S_OK || hr == host::E_INVALIDARG) << std::hex << hr;
    EXPECT_EQ(Get(plate_.get(), c.property.c_str()), c.expected);
    EXPECT_EQ(iface_->OffsetTop(), 21);
    EXPECT_EQ(iface_->DigitsTotal() >= 0 && iface_->DigitsTotal() <= 32, true);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bags, HostileBagTest, ::testing::Values(
    HostileCase{"TotalAsLetters", u"DigitsTotal", Variant(u"abc"), u"DigitsTotal", Variant(8)},
    HostileCase{"TotalAsNumberText", u"DigitsTotal", Variant(u"12"), u"DigitsTotal", Variant(12)},
    HostileCase{"TotalHuge", u"DigitsTotal", Variant(1e12), u"DigitsTotal", Variant(8)},
    HostileCase{"TotalNull", u"DigitsTotal", Variant::Null(),
                u"DigitsTotal", Variant(8)},
    HostileCase{"ThicknessFraction", u"Thickness", Variant(4.6), u"Thickness", Variant(5)},
    HostileCase{"ThicknessHuge", u"Thickness", Variant(1e300), u"Thickness", Variant(3)},
    HostileCase{"ZerosBoolean", u"ShowLeadingZeros", Variant(true), u"ShowLeadingZeros", Variant(-1)},
    HostileCase{"TextNumber", u"Text", Variant(2.5), u"Text", Variant(u"2.5")},
    HostileCase{"TextHuge", u"Text", Variant(std::u16string(1 << 20, u'7')), u"DigitsTotal",
                Variant(8)},
    HostileCase{"ColourText", u"BackgroundColor", Variant(u"red"), u"BackColor", Variant(0)},
    HostileCase{"StyleCurrency", u"Style", Variant(host::Currency{123456}), u"Style", Variant(12)}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PersistenceTest, AStreamRoundTripKeepsEveryPropertyAndTheExtent) {
    ChangeAll();
    // Sizes are in twips, 1440 to the inch, while the stream holds HIMETRIC, 2540 to the inch:
    // 2880 becomes 5080, or 0x13D8, and 720 becomes 1270, or 0x04F6, both low byte first.
    plate_.As<host::IControl>()->Resize(2880, 720);  // two inches by half an inch
    std::string bytes = SavedStream();
    // The header takes 12 bytes and the first entry 6: a type tag of two bytes, 3 for a long, and
    // four bytes of value.
    ASSERT_GE(bytes.size(), 18u);
    EXPECT_EQ(bytes.substr(0, 12),
              std::string("\x00\x02\x00\x00\xD8\x13\x00\x00\xF6\x04\x00\x00", 12))
        << "version 0x200, 5080 x 1270 HIMETRIC";
    EXPECT_EQ(bytes.substr(12, 6), std::string("\x03\x00\x0C\x00\x00\x00", 6))
        << "DigitsTotal as a long";
    // Text starts at 12 + 3 * 6 = 30, behind three longs. Its count is in bytes and includes the
    // terminator: (5 + 1) * 2 = 12. The literal is split after each \0 because a digit directly
    // behind it would be read as part of the octal escape.
    EXPECT_EQ(bytes.substr(30, 2 + 4 + 12), std::string("\x08\x00\x0C\x00\x00\x00"
                                                        "-\0"
                                                        "3\0"
                                                        ".\0"
                                                        "2\0"
                                                        "5\0"
                                                        "\0\0",
                                                        18))
        << "Text with its byte count and terminator";

    ComPtr<IDispatch> fresh = New();
    ASSERT_EQ(LoadStream(fresh.get(), bytes), host::S_OK);
    for (const Property& p : kProperties)
        EXPECT_EQ(Get(fresh.get(), p.property.c_str()), p.changed)
            << platform::Utf16ToUtf8(p.property);
    // The digit height, which is separate from the control's own height in the extent set above.
    EXPECT_EQ(fresh.As<IglowPlate>()->Height(), 31);
    auto again = MakeObject<host::MemoryStream>();
    ASSERT_EQ(fresh.As<host::IPersistStreamInit>()->Save(again.get(), true), host::S_OK);
    // Covers what the property loop cannot see, the extent in the header: a second save repeats
    // the first byte for byte only if it was restored.
    EXPECT_EQ(again->Bytes(), bytes) << "the extent read is the extent written";
}

// A stream cut anywhere loads the entries before the cut and still succeeds;
// only a cut header fails.
TEST_F(PersistenceTest, AStreamCutAtEachByteLoadsWhatCameBeforeIt) {
    ChangeAll();
    std::string bytes = SavedStream();
    // Where each entry ends.
    std::vector<size_t> ends;
    {
        auto stream = MakeObject<host::MemoryStream>();
        // Copies the 12 header bytes, so that the offsets recorded below are counted from the
        // start of the real stream.
        stream->Write(bytes.data(), 12, nullptr);
        for (const Property& p : kProperties) {
            ASSERT_TRUE(host::WriteStreamValue(stream.get(), p.changed));
            ends.push_back(stream->Bytes().size());
        }
        // Confirms that the rebuilt stream is the saved one, and with it that the recorded ends
        // hold: 18, 24 and 30 for the first three entries, 48 for Text.
        ASSERT_EQ(stream->Bytes(), bytes);
    }
    // Runs up to and including the full size, so the uncut stream is checked as well.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        // A new control for each cut; a reused one would still hold values from an earlier load
        // and hide a missing entry.
        ComPtr<IDispatch> fresh = New();
        HRESULT hr = LoadStream(fresh.get(), bytes.substr(0, cut));
        // Four bytes of version and eight of extent. A cut at exactly 12 is a complete header
        // without entries, which loads with every default.
        if (cut < 12) {
            EXPECT_TRUE(host::Failed(hr)) << "cut at " << cut << ": the header is incomplete";
            continue;
        }
        ASSERT_EQ(hr, host::S_OK) << "cut at " << cut;
        for (size_t i = 0; i < kProperties.size(); ++i) {
            const Property& p = kProperties[i];
            // An entry counts only when its last byte is there. Text ends at 48: a cut at 47
            // leaves "0", a cut at 48 gives "-3.25".
            Variant want = ends[i] <= cut ? p.changed : p.initial;
            EXPECT_EQ(Get(fresh.get(), p.property.c_str()), want)
                << "cut at " << cut << ", " << platform::Utf16ToUtf8(p.property);
        }
    }
}

TEST_F(PersistenceTest, AStreamStopsAtABadEntryAndReadsLaterVersionsWithoutExtent) {
    auto stream = MakeObject<host::MemoryStream>();
    // One above the 0x200 that the control writes itself.
    int32_t version = 0x201;
    stream->Write(&version, 4, nullptr);
    ASSERT_TRUE(host::WriteStreamValue(stream.get(), Variant(4)));     // DigitsTotal
    // A text that is no number where a number belongs. Unlike a property bag, where the load goes
    // on past a bad value, a stream load ends here and still reports success.
    ASSERT_TRUE(host::WriteStreamValue(stream.get(), Variant(u"x")));  // DigitsAfterComma
    // A valid entry behind the bad one; it would set the property to 1 if the load did not stop.
    ASSERT_TRUE(host::WriteStreamValue(stream.get(), Variant(1)));     // ShowLeadingZeros
    ASSERT_EQ(LoadStream(plate_.get(), stream->Bytes()), host::S_OK);
    EXPECT_EQ(iface_->DigitsTotal(), 4) << "a later version has no extent: entries follow at once";
    EXPECT_EQ(iface_->DigitsAfterComma(), 2);
    EXPECT_EQ(iface_->ShowLeadingZeros(), 0) << "the load stopped at the entry it could not apply";

    // A text whose count claims four gigabytes: the load stops, having
    // allocated no more than the stream holds.
    std::string header("\x00\x02\x00\x00\x10\x00\x00\x00\x10\x00\x00\x00", 12);
    // Three longs of 6 bytes, then tag, count and a single character: 18 + 2 + 4 + 2 = 26, given
    // explicitly because of the zero bytes inside. The "4" is a literal of its own, since right
    // behind \xFF it would be taken as another hex digit.
    std::string entries(
        "\x03\x00\x05\x00\x00\x00"  // DigitsTotal 5
        "\x03\x00\x01\x00\x00\x00"  // DigitsAfterComma 1
        "\x03\x00\x00\x00\x00\x00"  // ShowLeadingZeros 0
        "\x08\x00\xF0\xFF\xFF\xFF"
        "4\x00",  // Text, cut short
        26);
    ComPtr<IDispatch> fresh = New();
    ASSERT_EQ(LoadStream(fresh.get(), header + entries), host::S_OK);
    EXPECT_EQ(fresh.As<IglowPlate>()->DigitsTotal(), 5);
    // The text that was cut short is dropped whole: the default stays, not the one character that
    // did arrive.
    EXPECT_EQ(fresh.As<IglowPlate>()->Text(), u"0");
    // A type tag the reader does not know, in place of DigitsTotal. The same control is loaded
    // again, so the 5 checked below is left from the previous load: a load that stops early does
    // not reset properties to their defaults.
    std::string unknownType("\x63\x00\x01\x00\x00\x00", 6);
    ASSERT_EQ(LoadStream(fresh.get(), header + unknownType), host::S_OK);
    EXPECT_EQ(fresh.As<IglowPlate>()->DigitsTotal(), 5);
}

}  // namespace
}  // namespace glowplate
