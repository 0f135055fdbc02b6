// The control as hosts see it: registration, the dual interface and its
// setters, persistence to property bags and streams, the property pages,
// and the control on a form.
#include <gtest/gtest.h>

#include <climits>

#include "glowplate/digits.h"
#include "glowplate/iglowplate.h"
#include "glowplate/tests/plate_fixture.h"
#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "host/control.h"
#include "platform/gfx/gdi.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace glowplate {

using host::Variant;

host::conformance::ComponentCase GlowPlateCase() {
    host::conformance::ComponentCase c;
    c.name = "glowPlate";
    c.library = "lib/glowPlate.ocx";
    c.progId = u"glowPlate.glowPlate";
    c.clsid = kClsid;
    c.members = {{u"BackColor", -501},  {u"BorderStyle", -504},
                 {u"DigitsTotal", 1},   {u"DigitsAfterComma", 2},
                 {u"Style", 3},         {u"Thickness", 4},
                 {u"Height", 5},        {u"ActiveColor", 6},
                 {u"UnActiveColor", 7}, {u"OffsetLeft", 8},
                 {u"OffsetTop", 9},     {u"ShowLeadingZeros", 10},
                 {u"Text", 11},         {u"SetShowMask", 12},
                 {u"GetShowMask", 13}};
    c.persisted = {{u"DigitsTotal", Variant(int32_t{12})},
                   {u"DigitsAfterComma", Variant(int32_t{3})},
                   {u"ShowLeadingZeros", Variant(int32_t{1})},
                   {u"Text", Variant(u"-3.25")},
                   {u"Style", Variant(int32_t{1})},
                   {u"Thickness", Variant(int32_t{5})},
                   {u"Height", Variant(int32_t{31})},
                   {u"BackColor", Variant(int32_t{0x102030})},
                   {u"ActiveColor", Variant(int32_t(0x80000008u))},
                   {u"UnActiveColor", Variant(int32_t{0x405060})},
                   {u"BorderStyle", Variant(int32_t{2})},
                   {u"OffsetLeft", Variant(int32_t{-4})},
                   {u"OffsetTop", Variant(int32_t{7})}};
    return c;
}

namespace {

using namespace glowplate::testing;
using host::ComPtr;
using host::HRESULT;

struct SetterCase {
    const char* name;
    std::u16string property;
    Variant value;
    HRESULT status;  // S_FALSE: rejected
    Variant readBack;
};

void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

class SetterTest : public PlateTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterTest, AcceptsClampsOrRejects) {
    const SetterCase& c = GetParam();
    auto site = host::MakeObject<CountingSite>();
    plate_.As<host::IControl>()->SetSite(site.get());
    ComPtr<host::IPersistStreamInit> persist = plate_.As<host::IPersistStreamInit>();
    ASSERT_EQ(persist->IsDirty(), host::S_FALSE);
    ShowMask before{};
    iface_->GetShowMask(before.data(), kCellCount);

    EXPECT_EQ(RawPut(plate_.get(), c.property, c.value), c.status);
    EXPECT_EQ(Get(plate_.get(), c.property.c_str()), c.readBack);
    bool accepted = c.status == host::S_OK;
    EXPECT_EQ(persist->IsDirty(), accepted ? host::S_OK : host::S_FALSE);
    EXPECT_EQ(site->changed, accepted ? 1 : 0);
    EXPECT_EQ(site->repaints, accepted ? 1 : 0);
    if (!accepted) {
        ShowMask after{};
        iface_->GetShowMask(after.data(), kCellCount);
        EXPECT_EQ(after, before) << "a rejected value changes nothing";
    }
    plate_.As<host::IControl>()->SetSite(nullptr);
}

Variant Long(int64_t v) {
    return Variant(static_cast<int32_t>(v));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SetterTest, ::testing::Values(
    SetterCase{"TotalZero", u"DigitsTotal", Long(0), host::S_OK, Long(0)},
    SetterCase{"TotalMax", u"DigitsTotal", Long(32), host::S_OK, Long(32)},
    SetterCase{"TotalAbove", u"DigitsTotal", Long(33), host::S_FALSE, Long(8)},
    SetterCase{"TotalBelow", u"DigitsTotal", Long(-1), host::S_FALSE, Long(8)},
    SetterCase{"TotalBelowAfterComma", u"DigitsTotal", Long(1), host::S_OK, Long(1)},
    SetterCase{"AfterCommaEqualTotal", u"DigitsAfterComma", Long(8), host::S_OK, Long(8)},
    SetterCase{"AfterCommaAboveTotal", u"DigitsAfterComma", Long(9), host::S_FALSE, Long(2)},
    SetterCase{"AfterCommaBelow", u"DigitsAfterComma", Long(-1), host::S_FALSE, Long(2)},
    SetterCase{"LeadingZerosAny", u"ShowLeadingZeros", Long(-7), host::S_OK, Long(-7)},
    SetterCase{"TextAny", u"Text", Variant(u"x-1"), host::S_OK, Variant(u"x-1")},
    SetterCase{"ThicknessEven", u"Thickness", Long(4), host::S_OK, Long(5)},
    SetterCase{"ThicknessZero", u"Thickness", Long(0), host::S_OK, Long(1)},
    SetterCase{"ThicknessNegative", u"Thickness", Long(-4), host::S_OK, Long(-3)},
    SetterCase{"ThicknessMax", u"Thickness", Long(INT32_MAX), host::S_OK, Long(INT32_MAX)},
    SetterCase{"ThicknessMin", u"Thickness", Long(INT32_MIN), host::S_OK, Long(INT32_MIN + 1)},
    SetterCase{"HeightEven", u"Height", Long(24), host::S_OK, Long(25)},
    SetterCase{"StyleAny", u"Style", Long(7), host::S_OK, Long(7)},
    SetterCase{"BorderAny", u"BorderStyle", Long(-2), host::S_OK, Long(-2)},
    SetterCase{"OffsetLeftAny", u"OffsetLeft", Long(INT32_MIN), host::S_OK, Long(INT32_MIN)},
    SetterCase{"OffsetTopAny", u"OffsetTop", Long(-5), host::S_OK, Long(-5)},
    SetterCase{"BackSystemColour", u"BackColor", Long(0x8000000F), host::S_OK, Long(0x8000000F)},
    SetterCase{"ActiveAny", u"ActiveColor", Long(0x00FF00), host::S_OK, Long(0x00FF00)},
    SetterCase{"UnActiveAny", u"UnActiveColor", Long(0x123456), host::S_OK, Long(0x123456)}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PlateTest, ShowMaskFromScriptsTakesAndGivesArrays) {
    host::SafeArray forty;
    for (int32_t i = 0; i < 40; ++i) forty.elements.emplace_back(0x100 + i);
    ASSERT_TRUE(host::CallMethod(plate_.get(), u"SetShowMask", {Variant(forty), Variant(40)}));
    Variant back;
    ASSERT_TRUE(
        host::CallMethod(plate_.get(), u"GetShowMask", {Variant::ByRef(&back), Variant(40)}));
    ASSERT_TRUE(back.IsArray());
    ASSERT_EQ(back.Array().elements.size(), 32u);
    EXPECT_EQ(back.Array().elements[31], Variant(0x100 + 31));

    host::SafeArray three;
    for (int32_t v : {1, 2, 3}) three.elements.emplace_back(v);
    ASSERT_TRUE(host::CallMethod(plate_.get(), u"SetShowMask", {Variant(three), Variant(10)}));
    ShowMask mask{};
    iface_->GetShowMask(mask.data(), kCellCount);
    EXPECT_EQ(mask[2], 3);
    EXPECT_EQ(mask[3], 0) << "entries the array does not have stay 0";
    Variant untouched(u"kept");
    ASSERT_TRUE(
        host::CallMethod(plate_.get(), u"GetShowMask", {Variant::ByRef(&untouched), Variant(0)}));
    EXPECT_EQ(untouched, Variant(u"kept")) << "a size of 0 copies nothing";
    host::Result<Variant> bad =
        host::CallMethod(plate_.get(), u"SetShowMask", {Variant(u"abc"), Variant(3)});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().number, host::kErrTypeMismatch);
}

TEST_F(PlateTest, APatternSurvivesAppearanceSettersButNotText) {
    const int32_t pattern[] = {0x7F, 0x80, 0x08};
    auto site = host::MakeObject<CountingSite>();
    plate_.As<host::IControl>()->SetSite(site.get());
    ASSERT_EQ(iface_->SetShowMask(pattern, 3), host::S_OK);
    EXPECT_EQ(site->repaints, 1);
    EXPECT_EQ(site->changed, 0) << "a pattern is not a change to save";
    iface_->PutThickness(7);
    iface_->PutBackColor(0x00FF00);
    EXPECT_EQ(Cells(iface_.get())[0], 0x7F);
    iface_->PutText(u"5");
    EXPECT_EQ(Cells(iface_.get())[0], 0);
    EXPECT_EQ(iface_->SetShowMask(nullptr, 2), host::E_POINTER);
    EXPECT_EQ(iface_->GetShowMask(nullptr, 2), host::E_POINTER);
    plate_.As<host::IControl>()->SetSite(nullptr);
}

TEST_F(PlateTest, RegistersTheListedKeysAndRemovesThemAgain) {
    using platform::Hive;
    using platform::Registry;
    const std::string clsid = "CLSID\\" + host::GuidToString(kClsid);
    auto value = [](const std::string& key, const char* name = "") {
        platform::Result<std::string> v = Registry::QueryValue(Hive::ClassesRoot, key, name);
        return v ? *v : std::string("<absent>");
    };
    EXPECT_EQ(value("glowPlate.glowPlate.1"), "Lumidex Control");
    EXPECT_EQ(value("glowPlate.glowPlate.1\\CLSID"), host::GuidToString(kClsid));
    EXPECT_EQ(value("glowPlate.glowPlate"), "Lumidex Control");
    EXPECT_EQ(value("glowPlate.glowPlate\\CurVer"), "glowPlate.glowPlate.1");
    EXPECT_EQ(value(clsid), "Lumidex Control");
    EXPECT_EQ(value(clsid + "\\ProgID"), "glowPlate.glowPlate.1");
    EXPECT_EQ(value(clsid + "\\VersionIndependentProgID"), "glowPlate.glowPlate");
    EXPECT_EQ(value(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    std::string library = value(clsid + "\\InprocServer32");
    EXPECT_NE(library.find("glowPlate.ocx"), std::string::npos);
    for (const char* empty : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, clsid + "\\" + empty)) << empty;
    EXPECT_EQ(value(clsid + "\\ToolboxBitmap32"), library + ", 1");
    EXPECT_EQ(value(clsid + "\\MiscStatus"), "0");
    EXPECT_EQ(value(clsid + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(value(clsid + "\\TypeLib"), host::GuidToString(kLibId));
    EXPECT_EQ(value(clsid + "\\Version"), "1.0");
    struct Page {
        const char* name;
        host::GUID clsid;
    };
    for (Page page : {Page{"GenProp", kGenPropClsid}, Page{"BordProp", kBordPropClsid},
                      Page{"StyleProp", kStylePropClsid}}) {
        std::string pageKey = "CLSID\\" + host::GuidToString(page.clsid);
        std::string title = std::string(page.name) + " Class";
        EXPECT_EQ(value(std::string("glowPlate.") + page.name + ".1"), title);
        EXPECT_EQ(value(std::string("glowPlate.") + page.name + "\\CurVer"),
                  std::string("glowPlate.") + page.name + ".1");
        EXPECT_EQ(value(pageKey), title);
        EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, pageKey + "\\Programmable"));
        EXPECT_EQ(value(pageKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
        host::Result<ComPtr<host::IUnknown>> made =
            host::CreateInstance(page.clsid, IPropertyPageClass::Iid());
        ASSERT_TRUE(made) << page.name;
        ComPtr<IPropertyPageClass> pageClass = made->As<IPropertyPageClass>();
        EXPECT_EQ(pageClass->CreatePage()->Info().helpFile, platform::Utf8ToUtf16(page.name));
    }
    plate_ = nullptr;
    iface_ = nullptr;
    ASSERT_EQ(host::testing::RunRegsvr32("/u " + host::testing::BuildPath("lib/glowPlate.ocx")), 0);
    for (const std::string& key :
         {std::string("glowPlate.glowPlate.1"), std::string("glowPlate.glowPlate"), clsid,
          std::string("glowPlate.GenProp.1"), "CLSID\\" + host::GuidToString(kStylePropClsid)})
        EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, key)) << key;
}

// The control on a form: the form's picture holds the control's own paint,
// and the control's window leaves erasing to the paint.
TEST_F(PlateTest, OnAFormItPaintsIntoTheFormsPictureAndErasesNothing) {
    runtime::Form form;
    auto added = form.Add<runtime::HostedControl>(u"glowPlate1");
    ASSERT_TRUE(added);
    runtime::HostedControl& hosted = **added;
    ASSERT_TRUE(hosted.Attach(plate_.get()).ok());
    ASSERT_TRUE(hosted.InitNew().ok());
    iface_->PutText(u"-12.5");
    constexpr int kWidth = 170, kHeight = 45, kLeft = 20, kTop = 16;
    hosted.Move(kLeft * 15, kTop * 15, kWidth * 15, kHeight * 15);
    form.Show();
    platform::HBITMAP picture = form.Picture();
    ASSERT_NE(picture, nullptr);

    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HBITMAP own = platform::CreateBitmap32(kWidth, kHeight);
    platform::HGDIOBJ old = platform::SelectObject(dc, own);
    plate_.As<host::IControl>()->Paint(dc, host::Rect{0, 0, kWidth, kHeight});
    platform::POINT origin = form.ClientOriginPixels();
    const uint32_t* formPixels = platform::BitmapPixels(picture);
    const uint32_t* ownPixels = platform::BitmapPixels(own);
    int formWidth = platform::GetBitmapSize(picture).cx;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(formPixels[(origin.y + kTop + y) * formWidth + origin.x + kLeft + x],
                      ownPixels[y * kWidth + x])
                << "first wrong pixel (" << x << ", " << y << ") of the control";
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    platform::DeleteObject(own);

    platform::HWND window = plate_.As<host::IControl>()->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(platform::GetParent(window), form.hWnd());
    EXPECT_EQ(platform::SendMessage(window, platform::WM_ERASEBKGND, 0, 0), 1);
}

}  // namespace
}  // namespace glowplate

namespace host::conformance {
INSTANTIATE_TEST_SUITE_P(glowPlate, Conformance, ::testing::Values(glowplate::GlowPlateCase()),
                         CaseName);
}  // namespace host::conformance
