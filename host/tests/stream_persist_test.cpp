// Stream entries: each type's code and payload, read back as written, and
// values a stream cannot hold.
#include <gtest/gtest.h>

#include "host/stream_persist.h"

namespace host {
namespace {

struct EntryCase {
    const char* name;
    Variant value;
    std::string bytes;  // as written
    Variant readBack;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(StreamEntryTest, WritesTheCodeAndPayloadAndReadsThemBack) {
    const EntryCase& c = GetParam();
    auto stream = MakeObject<MemoryStream>();
    ASSERT_TRUE(WriteStreamValue(stream.get(), c.value));
    EXPECT_EQ(stream->Bytes(), c.bytes);
    auto again = MakeObject<MemoryStream>(stream->Bytes());
    Result<Variant> read = ReadStreamValue(again.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, c.readBack);
}

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Types, StreamEntryTest, ::testing::Values(
    EntryCase{"Byte", Variant(uint8_t{200}), B({17, 0, 200}), Variant(uint8_t{200})},
    EntryCase{"Integer", Variant(int16_t{-2}), B({2, 0, 0xFE, 0xFF}), Variant(int16_t{-2})},
    EntryCase{"Boolean", Variant(true), B({11, 0, 0xFF, 0xFF}), Variant(true)},
    EntryCase{"Long", Variant(int32_t{0x01020304}), B({3, 0, 4, 3, 2, 1}), Variant(int32_t{0x01020304})},
    EntryCase{"Single", Variant(1.5f), B({4, 0, 0, 0, 0xC0, 0x3F}), Variant(1.5f)},
    EntryCase{"Double", Variant(-2.0), B({5, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}), Variant(-2.0)},
    EntryCase{"Currency", Variant(Currency{10000}), B({6, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0}),
              Variant(Currency{10000})},
    EntryCase{"Text", Variant(u"A"), B({8, 0, 4, 0, 0, 0, 'A', 0, 0, 0}), Variant(u"A")},
    EntryCase{"EmptyText", Variant(u""), B({8, 0, 2, 0, 0, 0, 0, 0}), Variant(u"")},
    EntryCase{"EmptyAsText", Variant(), B({8, 0, 2, 0, 0, 0, 0, 0}), Variant(u"")},
    EntryCase{"NullObject", Variant(ComPtr<IDispatch>()),
              B({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Variant(ComPtr<IDispatch>())}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(StreamEntry, AnAbsentTextAndWiderReadsAreUnderstood) {
    auto absent = MakeObject<MemoryStream>(B({8, 0, 0, 0, 0, 0}));
    EXPECT_EQ(*ReadStreamValue(absent.get()), Variant(u""));
    auto unsigned4 = MakeObject<MemoryStream>(B({19, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(*ReadStreamValue(unsigned4.get()), Variant(4294967295.0));
}

TEST(StreamEntry, DamagedEntriesAreErrors) {
    for (const std::string& bytes :
         {B({}), B({3}), B({3, 0, 1}), B({99, 0, 1, 2, 3, 4}), B({8, 0, 3, 0, 0, 0, 'A', 0, 0}),
          B({8, 0, 4, 0, 0, 0, 'A', 0, 'B', 0}), B({8, 0, 0xF0, 0xFF, 0xFF, 0xFF, 'A', 0})}) {
        auto stream = MakeObject<MemoryStream>(bytes);
        EXPECT_FALSE(ReadStreamValue(stream.get())) << bytes.size() << " bytes";
    }
}

TEST(StreamEntry, AValueWithoutATextFormIsNotWritten) {
    auto stream = MakeObject<MemoryStream>();
    SafeArray array;
    array.elements.emplace_back(1);
    EXPECT_FALSE(WriteStreamValue(stream.get(), Variant(array)));
}

}  // namespace
}  // namespace host
