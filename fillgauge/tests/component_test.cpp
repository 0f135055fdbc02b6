// fillGauge as a host sees it: registered by the registration tool, created
// by its programmatic name, driven through its interfaces, saved and loaded,
// and edited on its property pages.
#include <gtest/gtest.h>

#include "fillgauge/ifillgauge.h"
#include "fillgauge/property_pages.h"
#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "host/control.h"
#include "host/stream_persist.h"
#include "host/tests/probe_fixture.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "runtime/control.h"

namespace fillgauge {
namespace {

using host::ComPtr;
using host::IDispatch;
using host::Variant;
using runtime::PropertyPage;

host::conformance::ComponentCase GaugeCase() {
    host::conformance::ComponentCase c;
    c.name = "fillGauge";
    c.library = "lib/fillGauge.ocx";
    c.progId = u"fillGauge.fillGauge";
    c.clsid = kClsid;
    c.members = {{u"Font", -512},
                 {u"Text", -517},
                 {u"BackgroundColor", 1},
                 {u"ActiveNormalZoneColor", 2},
                 {u"UnActiveNormalZoneColor", 3},
                 {u"ActiveDangerZoneColor", 4},
                 {u"UnActiveDangerZoneColor", 5},
                 {u"MinimalValue", 6},
                 {u"CurrentValue", 7},
                 {u"NormalZoneValue", 8},
                 {u"DangerZoneValue", 9},
                 {u"BarStyle", 10},
                 {u"BarOrientation", 11},
                 {u"BarSegmentSize", 12},
                 {u"BorderStyle", 13},
                 {u"BarOffsetLeft", 14},
                 {u"BarOffsetTop", 15},
                 {u"BarOffsetRight", 16},
                 {u"BarOffsetBottom", 17},
                 {u"TextAlignment", 18}};
    c.persisted = {{u"CurrentValue", Variant(int32_t{33})},
                   {u"BarOrientation", Variant(int32_t{2})},
                   {u"ActiveDangerZoneColor", Variant(int32_t{0x123456})},
                   {u"Text", Variant(u"Level @C of @D")},
                   {u"TextAlignment", Variant(int32_t{4})}};
    return c;
}

using host::conformance::Conformance;
INSTANTIATE_TEST_SUITE_P(FillGauge, Conformance, ::testing::Values(GaugeCase()),
                         host::conformance::CaseName);

class GaugeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/fillGauge.ocx")), 0);
        gauge_ = New();
        ASSERT_TRUE(gauge_);
        iface_ = gauge_.As<IfillGauge>();
        ASSERT_TRUE(iface_);
    }
    static ComPtr<IDispatch> New() {
        host::Result<ComPtr<IDispatch>> made = host::CreateObject(u"fillGauge.fillGauge");
        EXPECT_TRUE(made);
        return made ? *made : nullptr;
    }
    // Paints the control into a bitmap of its own, as a container does.
    static void PaintOnce(IDispatch* gauge) {
        platform::HDC dc = platform::CreateCompatibleDC(nullptr);
        platform::HBITMAP bitmap = platform::CreateBitmap32(60, 200);
        platform::HGDIOBJ old = platform::SelectObject(dc, bitmap);
        ComPtr<host::IControl> control = ComPtr<IDispatch>(gauge).As<host::IControl>();
        ASSERT_TRUE(control);
        control->Paint(dc, host::Rect{0, 0, 60, 200});
        platform::SelectObject(dc, old);
        platform::DeleteObject(bitmap);
        platform::DeleteDC(dc);
    }
    ComPtr<IDispatch> gauge_;
    ComPtr<IfillGauge> iface_;
};

TEST_F(GaugeTest, RegistersTheControlAndItsPages) {
    using platform::Hive;
    using platform::Registry;
    const std::string cls = "CLSID\\" + host::GuidToString(kClsid);
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls, ""), "fillGauge Control");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls + "\\MiscStatus\\1", ""), "139665");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "fillGauge.fillGauge\\CurVer", ""),
              "fillGauge.fillGauge.1");
    for (const char* page : {"GenProp", "BordProp", "TextProp"}) {
        EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, std::string("fillGauge.") + page))
            << page;
    }
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "fillGauge.TextProp.1", ""),
              "TextProp Page");
}

TEST_F(GaugeTest, TheSegmentSizeFollowsTheStyle) {
    iface_->PutBarStyle(3);
    iface_->PutBarSegmentSize(1);
    EXPECT_EQ(iface_->BarSegmentSize(), 2);
    iface_->PutBarSegmentSize(7);
    EXPECT_EQ(iface_->BarSegmentSize(), 7);
    iface_->PutBarStyle(2);
    EXPECT_EQ(iface_->BarSegmentSize(), 2) << "a style resets the size to 2";
    ASSERT_TRUE(host::PutProperty(gauge_.get(), u"BarSegmentSize", Variant(int32_t{5})));
    EXPECT_EQ(iface_->BarSegmentSize(), 20);
    iface_->PutBarStyle(1);
    iface_->PutBarSegmentSize(7);
    EXPECT_EQ(iface_->BarSegmentSize(), 2);
}

TEST_F(GaugeTest, OnlyAPaintRepairsTheValues) {
    iface_->PutMinimalValue(50);
    iface_->PutCurrentValue(500);
    EXPECT_EQ(iface_->MinimalValue(), 50) << "held as set until the next paint";
    PaintOnce(gauge_.get());
    EXPECT_EQ(iface_->MinimalValue(), 27);
    EXPECT_EQ(iface_->NormalZoneValue(), 50);
    EXPECT_EQ(iface_->DangerZoneValue(), 50);
    EXPECT_EQ(iface_->CurrentValue(), 50);
    EXPECT_EQ(*host::GetProperty(gauge_.get(), u"CurrentValue"), Variant(int32_t{50}));
}

TEST_F(GaugeTest, APutCopiesTheFontAndAPutRefSharesIt) {
    ComPtr<runtime::Font> font = iface_->Font();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Name(), u"MS Sans Serif");
    EXPECT_EQ(font->Size(), 10.0);
    EXPECT_TRUE(font->Bold());

    auto mine = host::MakeObject<runtime::Font>(u"Arial", 12.0);
    // A put (not a putref, which PutProperty makes of an object).
    ASSERT_TRUE(host::Invoke(gauge_.get(), -512, host::DISPATCH_PROPERTYPUT,
                             {Variant(mine->AsDispatch())}));
    mine->SetName(u"Courier New");
    EXPECT_EQ(iface_->Font()->Name(), u"Arial");

    ASSERT_TRUE(host::Invoke(gauge_.get(), -512, host::DISPATCH_PROPERTYPUTREF,
                             {Variant(mine->AsDispatch())}));
    mine->SetName(u"Times New Roman");
    EXPECT_EQ(iface_->Font()->Name(), u"Times New Roman");

    ASSERT_TRUE(host::Invoke(gauge_.get(), -512, host::DISPATCH_PROPERTYPUTREF,
                             {Variant(ComPtr<IDispatch>())}));
    EXPECT_FALSE(iface_->Font());
    PaintOnce(gauge_.get());  // the context's default font

    host::Status wrong = host::PutProperty(gauge_.get(), u"Font", Variant(3));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().number, host::kErrTypeMismatch);
}

// ---- persistence ----------------------------------------------------------

const char16_t* const kSavedOrder[] = {u"MinimalValue",
                                       u"CurrentValue",
                                       u"NormalZoneValue",
                                       u"DangerZoneValue",
                                       u"BarStyle",
                                       u"BarOrientation",
                                       u"BarSegmentSize",
                                       u"BackgroundColor",
                                       u"ActiveNormalZoneColor",
                                       u"UnActiveNormalZoneColor",
                                       u"ActiveDangerZoneColor",
                                       u"UnActiveDangerZoneColor",
                                       u"BorderStyle",
                                       u"BarOffsetLeft",
                                       u"BarOffsetTop",
                                       u"BarOffsetRight",
                                       u"BarOffsetBottom",
                                       u"Text",
                                       u"TextAlignment",
                                       u"Font"};

TEST_F(GaugeTest, ABagGetsEveryPropertyInOrderAndTheFontOnlyWhenThereIsOne) {
    auto bag = host::MakeObject<host::PropertyBag>();
    ComPtr<host::IPersistPropertyBag> persist = gauge_.As<host::IPersistPropertyBag>();
    ASSERT_EQ(persist->Save(bag.get(), true, true), host::S_OK);
    std::vector<std::u16string> names = bag->Names();
    EXPECT_EQ(names, std::vector<std::u16string>(std::begin(kSavedOrder), std::end(kSavedOrder)));

    iface_->PutRefFont(nullptr);
    auto without = host::MakeObject<host::PropertyBag>();
    ASSERT_EQ(persist->Save(without.get(), true, true), host::S_OK);
    EXPECT_EQ(without->Names().size(), std::size(kSavedOrder) - 1);

    ComPtr<IDispatch> other = New();
    ASSERT_EQ(other.As<host::IPersistPropertyBag>()->InitNew(), host::S_OK);
    ASSERT_EQ(other.As<host::IPersistPropertyBag>()->Load(without.get()), host::S_OK);
    ComPtr<runtime::Font> kept = other.As<IfillGauge>()->Font();
    ASSERT_TRUE(kept) << "a bag without a font keeps the default font";
    EXPECT_TRUE(kept->Bold());
}

TEST_F(GaugeTest, TheStyleIsLoadedBeforeTheSegmentSize) {
    struct Case {
        int32_t style, size, loaded;
    };
    for (Case c : {Case{3, 9, 9}, Case{1, 9, 2}, Case{2, 9, 20}}) {
        auto bag = host::MakeObject<host::PropertyBag>();
        bag->Write(u"BarStyle", Variant(c.style));
        bag->Write(u"BarSegmentSize", Variant(c.size));
        ComPtr<IDispatch> g = New();
        ASSERT_EQ(g.As<host::IPersistPropertyBag>()->Load(bag.get()), host::S_OK);
        EXPECT_EQ(g.As<IfillGauge>()->BarStyle(), c.style);
        EXPECT_EQ(g.As<IfillGauge>()->BarSegmentSize(), c.loaded) << "style " << c.style;
    }
}

TEST_F(GaugeTest, BagAndStreamKeepEveryPropertyAndTheFont) {
    iface_->PutMinimalValue(-7);
    iface_->PutCurrentValue(3);
    iface_->PutBarStyle(3);
    iface_->PutBarSegmentSize(6);
    iface_->PutBarOrientation(3);
    iface_->PutUnActiveDangerZoneColor(0x80000005);
    iface_->PutBarOffsetBottom(-4);
    iface_->PutText(u"&Fill @C");
    iface_->PutTextAlignment(5);
    iface_->PutFont(host::MakeObject<runtime::Font>(u"Arial", 14.0));

    auto check = [&](IDispatch* loaded) {
        for (const char16_t* name : kSavedOrder) {
            if (std::u16string_view(name) == u"Font") continue;
            EXPECT_EQ(*host::GetProperty(loaded, name), *host::GetProperty(gauge_.get(), name))
                << platform::Utf16ToUtf8(name);
        }
        ComPtr<runtime::Font> font = ComPtr<IDispatch>(loaded).As<IfillGauge>()->Font();
        ASSERT_TRUE(font);
        EXPECT_EQ(font->Name(), u"Arial");
        EXPECT_EQ(font->Size(), 14.0);
        EXPECT_NE(font.get(), iface_->Font().get()) << "the loaded font is the control's own";
    };

    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_EQ(gauge_.As<host::IPersistPropertyBag>()->Save(bag.get(), true, true), host::S_OK);
    ComPtr<IDispatch> fromBag = New();
    ASSERT_EQ(fromBag.As<host::IPersistPropertyBag>()->Load(bag.get()), host::S_OK);
    check(fromBag.get());

    auto stream = host::MakeObject<host::MemoryStream>();
    ASSERT_EQ(gauge_.As<host::IPersistStreamInit>()->Save(stream.get(), true), host::S_OK);
    stream->Seek(0, host::SeekOrigin::Begin, nullptr);
    ComPtr<IDispatch> fromStream = New();
    ASSERT_EQ(fromStream.As<host::IPersistStreamInit>()->Load(stream.get()), host::S_OK);
    check(fromStream.get());
}

TEST_F(GaugeTest, AStreamWithoutAFontHasAnEmptyObjectEntry) {
    iface_->PutRefFont(nullptr);
    auto stream = host::MakeObject<host::MemoryStream>();
    ASSERT_EQ(gauge_.As<host::IPersistStreamInit>()->Save(stream.get(), true), host::S_OK);
    const std::string& bytes = stream->Bytes();
    ASSERT_GE(bytes.size(), 18u);
    // The last entry: VT_DISPATCH and the all-zero class identifier.
    auto tail = reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - 18);
    EXPECT_EQ(tail[0] | tail[1] << 8, host::VT_DISPATCH);
    for (int i = 2; i < 18; ++i) EXPECT_EQ(tail[i], 0) << i;
}

// ---- property pages -----------------------------------------------------

class PagesTest : public GaugeTest {
  protected:
    std::vector<std::unique_ptr<PropertyPage>> Pages() {
        ComPtr<runtime::IPropertyPages> provider = gauge_.As<runtime::IPropertyPages>();
        EXPECT_TRUE(provider);
        return provider->CreatePages();
    }
    void Open(PropertyPage& page) {
        page.SetObjects({gauge_});
        page.Activate();
        page.dialog()->form().Show();
    }
    static void Choose(runtime::Dialog& d, int id, int index) {
        d.SelectComboItem(id, index);
        d.Command(id, runtime::CBN_SELENDOK);
    }
    static void TypeInto(runtime::Dialog& d, int id, std::u16string_view text) {
        d.SetItemText(id, u"");
        ASSERT_TRUE(d.Item(id)->SetFocus().ok());
        d.form().Type(text);
    }
};

TEST_F(PagesTest, ThePageListAndItsHelp) {
    auto pages = Pages();
    std::vector<std::u16string> titles;
    for (const auto& p : pages) {
        titles.push_back(p->Info().title);
    }
    EXPECT_EQ(titles,
              (std::vector<std::u16string>{u"General", u"Color", u"Border", u"Text", u"Font"}));
    for (int i : {0, 2, 3}) EXPECT_TRUE(pages[size_t(i)]->Info().helpFile.empty());
}

TEST_F(PagesTest, StyleTwoOpensWithTwentyInADisabledBox) {
    iface_->PutBarStyle(2);
    auto pages = Pages();
    Open(*pages[0]);
    runtime::Dialog& d = *pages[0]->dialog();
    EXPECT_EQ(d.GetItemText(kIdSegmentSize), u"20");
    EXPECT_FALSE(d.Item(kIdSegmentSize)->Enabled());
    EXPECT_FALSE(pages[0]->IsPageDirty());
}

TEST_F(PagesTest, SegmentedByUserAppliesTheTypedSize) {
    auto pages = Pages();
    Open(*pages[0]);
    runtime::Dialog& d = *pages[0]->dialog();
    Choose(d, kIdBarStyle, 3);
    EXPECT_TRUE(pages[0]->IsPageDirty());
    EXPECT_TRUE(d.Item(kIdSegmentSize)->Enabled());
    TypeInto(d, kIdSegmentSize, u"7");
    pages[0]->Apply();
    EXPECT_EQ(iface_->BarStyle(), 3);
    EXPECT_EQ(iface_->BarSegmentSize(), 7);
}

TEST_F(PagesTest, SolidShowsZeroAndStoresTwoAndLettersApplyZero) {
    iface_->PutMinimalValue(5);
    auto pages = Pages();
    Open(*pages[0]);
    runtime::Dialog& d = *pages[0]->dialog();
    Choose(d, kIdBarStyle, 0);
    EXPECT_EQ(d.GetItemText(kIdSegmentSize), u"0");
    TypeInto(d, kIdMinimalValue, u"abc");
    pages[0]->Apply();
    EXPECT_EQ(iface_->BarStyle(), 0);
    EXPECT_EQ(iface_->BarSegmentSize(), 2);
    EXPECT_EQ(iface_->MinimalValue(), 0);
}

TEST_F(PagesTest, TheBorderAndTextPagesWriteTheirProperties) {
    iface_->PutBorderStyle(7);
    auto pages = Pages();
    Open(*pages[2]);
    runtime::Dialog& border = *pages[2]->dialog();
    EXPECT_EQ(border.Combo(kIdBorderStyle)->ListIndex(), -1);
    TypeInto(border, kIdOffsetBottom, u"33");
    pages[2]->Apply();
    EXPECT_EQ(iface_->BorderStyle(), -1);
    EXPECT_EQ(iface_->BarOffsetBottom(), 33);
    EXPECT_EQ(iface_->BarOffsetLeft(), 10);

    Open(*pages[3]);
    runtime::Dialog& text = *pages[3]->dialog();
    EXPECT_EQ(text.GetItemText(kIdText), u"Value = @C");
    TypeInto(text, kIdText, u"Level: @C %");
    Choose(text, kIdTextAlignment, 4);
    pages[3]->Apply();
    EXPECT_EQ(iface_->Text(), u"Level: @C %");
    EXPECT_EQ(iface_->TextAlignment(), 4);
}

}  // namespace
}  // namespace fillgauge
