// Stream entries: each type's code and payload, read back as written, and
// values a stream cannot hold.
#include <gtest/gtest.h>

#include <cmath>

#include "host/classes.h"
#include "host/interface_builder.h"
#include "host/stream_persist.h"
#include "platform/text.h"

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

// A date is read as the run time holds one: from 1 January 100 to
// 31 December 9999, anything else an overflow.
TEST(StreamEntry, DatesOutsideTheRunTimesRangeOverflow) {
    auto dateEntry = [](double days) {
        std::string bytes = B({7, 0});
        bytes.append(reinterpret_cast<const char*>(&days), sizeof days);
        return MakeObject<MemoryStream>(bytes);
    };
    for (double days : {-657434.0, 2958465.5}) {
        Result<Variant> read = ReadStreamValue(dateEntry(days).get());
        ASSERT_TRUE(read) << days;
        EXPECT_EQ(*read, Variant(Date{days}));
    }
    for (double days : {9.5e77, -9.5e77, -657435.0, 2958466.0, std::nan("")}) {
        Result<Variant> read = ReadStreamValue(dateEntry(days).get());
        ASSERT_FALSE(read) << days;
        EXPECT_EQ(read.error().number, kErrOverflow) << days;
    }
}

TEST(StreamEntry, AValueWithoutATextFormIsNotWritten) {
    auto stream = MakeObject<MemoryStream>();
    SafeArray array;
    array.elements.emplace_back(1);
    EXPECT_FALSE(WriteStreamValue(stream.get(), Variant(array)));
}

// An object whose one property is the next object of a chain, or nothing;
// it saves that property to a stream and to a property bag.
class Chain : public DispatchObject<Chain, IPersistStreamInit, IPersistPropertyBag> {
  public:
    static const GUID& Clsid() {
        static const GUID clsid = Guid("{6B1C52A4-0D6E-4C8B-9F3A-2E7D18C40B51}");
        return clsid;
    }
    static const InterfaceInfo& Interface() {
        static const InterfaceInfo info =
            InterfaceBuilder<Chain>(u"IChain", Guid("{6B1C52A5-0D6E-4C8B-9F3A-2E7D18C40B51}"),
                                    kDispatchOnly)
                .Build();
        return info;
    }

    // `depth` chained objects; the last holds nothing.
    static ComPtr<Chain> OfDepth(int depth) {
        ComPtr<Chain> first;
        for (int i = 0; i < depth; ++i) {
            auto link = MakeObject<Chain>();
            link->next = Variant(first.get() ? first->AsDispatch() : nullptr);
            first = link;
        }
        return first;
    }
    // How many objects follow this one.
    int Length() const {
        int n = 0;
        for (const Chain* at = this; (at = Next(*at));) ++n;
        return n;
    }

    HRESULT GetClassID(GUID* clsid) override {
        *clsid = Clsid();
        return S_OK;
    }
    HRESULT InitNew() override { return S_OK; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override {
        Result<Variant> read = ReadStreamValue(stream);
        if (!read) return E_FAIL;
        next = *read;
        return S_OK;
    }
    HRESULT Save(IStream* stream, bool) override {
        return WriteStreamValue(stream, next) ? S_OK : E_FAIL;
    }
    HRESULT Load(IPropertyBag*) override { return E_NOTIMPL; }
    HRESULT Save(IPropertyBag* bag, bool, bool) override {
        if (!next.UnknownValue()) return S_OK;
        return bag->Write(u"Next", next);
    }

    Variant next = Variant(ComPtr<IDispatch>());

  private:
    static const Chain* Next(const Chain& c) {
        return static_cast<const Chain*>(static_cast<IDispatch*>(c.next.Dispatch().get()));
    }
};

const bool kChainCreatable =
    (RegisterProcessClass(Chain::Clsid(),
                          [] { return ComPtr<IUnknown>(MakeObject<Chain>()->Unknown()); }),
     true);

// `depth` chained objects as a stream holds them: each object's class,
// then the next object, and a null object at the end.
std::string ChainBytes(int depth) {
    std::string link = B({9, 0});
    const GUID& clsid = Chain::Clsid();
    link.append(reinterpret_cast<const char*>(&clsid), sizeof clsid);
    std::string bytes;
    bytes.reserve((depth + 1) * link.size());
    for (int i = 0; i < depth; ++i) bytes += link;
    return bytes + B({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Objects in a stream each load the next through their own Load: as many as
// the limit read back, one more is refused with a clear error, and a stream
// of thousands (a few hundred kilobytes) is refused without exhausting the
// stack.
TEST(StreamNesting, ReadingRefusesObjectsNestedTooDeeply) {
    auto fits = MakeObject<MemoryStream>(ChainBytes(kMaxObjectDepth));
    Result<Variant> read = ReadStreamValue(fits.get());
    ASSERT_TRUE(read) << platform::Utf16ToUtf8(read.error().description);
    ComPtr<IDispatch> first = read->Dispatch();
    EXPECT_EQ(static_cast<Chain*>(first.get())->Length(), kMaxObjectDepth - 1);

    for (int depth : {kMaxObjectDepth + 1, 20000}) {
        auto deep = MakeObject<MemoryStream>(ChainBytes(depth));
        Result<Variant> refused = ReadStreamValue(deep.get());
        ASSERT_FALSE(refused) << depth;
        EXPECT_EQ(refused.error().number, kErrTypeMismatch);
        EXPECT_EQ(platform::Utf16ToUtf8(refused.error().description),
                  "objects are nested too deeply");
    }
    // The refusal is the deep entry's alone: the next read starts afresh.
    auto again = MakeObject<MemoryStream>(ChainBytes(2));
    EXPECT_TRUE(ReadStreamValue(again.get()));
}

// Saving refuses what reading would: a chain one longer than the limit, and
// one that holds itself, are not written.
TEST(StreamNesting, WritingRefusesWhatReadingWouldRefuse) {
    auto fits = MakeObject<MemoryStream>();
    ASSERT_TRUE(WriteStreamValue(
        fits.get(), Variant(ComPtr<IDispatch>(Chain::OfDepth(kMaxObjectDepth)->AsDispatch()))));
    EXPECT_EQ(fits->Bytes(), ChainBytes(kMaxObjectDepth));

    auto deep = MakeObject<MemoryStream>();
    Status refused = WriteStreamValue(
        deep.get(), Variant(ComPtr<IDispatch>(Chain::OfDepth(kMaxObjectDepth + 1)->AsDispatch())));
    ASSERT_FALSE(refused);
    EXPECT_EQ(platform::Utf16ToUtf8(refused.error().description), "objects are nested too deeply");

    ComPtr<Chain> loop = MakeObject<Chain>();
    loop->next = Variant(ComPtr<IDispatch>(loop->AsDispatch()));
    auto endless = MakeObject<MemoryStream>();
    Status looped = WriteStreamValue(endless.get(), Variant(ComPtr<IDispatch>(loop->AsDispatch())));
    loop->next = Variant(ComPtr<IDispatch>());  // lets the object go
    EXPECT_FALSE(looped);
}

// An object saved into a property bag saves its objects into nested bags:
// one that holds itself stops at the limit instead of exhausting the stack.
TEST(StreamNesting, AnObjectSavingItselfIntoABagIsRefused) {
    ComPtr<Chain> loop = MakeObject<Chain>();
    loop->next = Variant(ComPtr<IDispatch>(loop->AsDispatch()));
    auto bag = MakeObject<PropertyBag>();
    HRESULT hr = bag->Write(u"Loop", Variant(ComPtr<IDispatch>(loop->AsDispatch())));
    loop->next = Variant(ComPtr<IDispatch>());
    EXPECT_EQ(hr, DISP_E_BADVARTYPE);
    EXPECT_EQ(bag->size(), 0u);
}

}  // namespace
}  // namespace host
