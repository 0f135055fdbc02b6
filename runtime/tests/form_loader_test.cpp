// Forms from form files: the standard controls by programmatic name, the
// sample files loaded into forms (controls, places, warnings, pictures),
// placeholders, and the round trip through a form.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/controls/placeholder.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/data_binding.h"
#include "runtime/form_loader.h"
#include "runtime/tests/golden.h"

namespace {

using namespace runtime;

std::string SamplePath(const std::string& name) {
    return std::string(RUNTIME_FORMS_DIR) + "/" + name;
}

LoadedForm MustLoad(Form& form, const std::string& path) {
    auto loaded = LoadFormFile(form, path);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? ""
                                             : platform::Utf16ToUtf8(loaded.error().description));
    return loaded.ok() ? std::move(*loaded) : LoadedForm{};
}

bool HasWarning(const LoadedForm& loaded, const std::string& part) {
    for (const auto& w : loaded.warnings) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

struct ClassCase {
    const char16_t* progId;
    const char* typeName;
};

class StandardClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(StandardClassTest, AddsTheControlByItsProgrammaticName) {
    Form f;
    auto added = AddStandardControl(f, GetParam().progId, u"Ctl1");
    ASSERT_TRUE(added.ok());
    EXPECT_STREQ((*added)->TypeName(), GetParam().typeName);
    EXPECT_EQ(ProgIdOf(**added), GetParam().progId);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandardClassTest,
    ::testing::Values(
        ClassCase{u"VB.CommandButton", "CommandButton"}, ClassCase{u"VB.Label", "Label"},
        ClassCase{u"VB.TextBox", "TextBox"}, ClassCase{u"VB.ListBox", "ListBox"},
        ClassCase{u"VB.ComboBox", "ComboBox"}, ClassCase{u"VB.CheckBox", "CheckBox"},
        ClassCase{u"VB.OptionButton", "OptionButton"}, ClassCase{u"VB.Frame", "Frame"},
        ClassCase{u"VB.PictureBox", "PictureBox"}, ClassCase{u"VB.Image", "Image"},
        ClassCase{u"VB.Timer", "Timer"}, ClassCase{u"VB.Shape", "Shape"},
        ClassCase{u"VB.Line", "Line"}, ClassCase{u"VB.HScrollBar", "HScrollBar"},
        ClassCase{u"VB.VScrollBar", "VScrollBar"}, ClassCase{u"VB.DriveListBox", "DriveListBox"},
        ClassCase{u"VB.DirListBox", "DirListBox"}, ClassCase{u"VB.FileListBox", "FileListBox"}),
    [](const auto& info) { return std::string(info.param.typeName); });

TEST(FormLoaderTest, AnUnknownClassIsError711NamingIt) {
    Form f;
    auto added = AddStandardControl(f, u"VB.Gauge", u"Gauge1");
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().number, 711);
    EXPECT_NE(added.error().description.find(u"VB.Gauge"), std::u16string::npos);
    EXPECT_TRUE(AddStandardControl(f, u"vb.label", u"Label1").ok()) << "case is ignored";
}

TEST(FormLoaderTest, LoadsTheToolsFileWithItsPlacesFontsAndTabOrder) {
    Form f(u"frmAbout");
    LoadedForm loaded = MustLoad(f, SamplePath("about.frm"));
    EXPECT_EQ(f.Caption(), u"About Lumidex");
    EXPECT_EQ(f.ScaleWidth(), 4680);
    EXPECT_EQ(f.BorderStyle(), 3);
    auto* ok = f.Get<CommandButton>(u"cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->Default());
    EXPECT_TRUE(ok->Cancel());
    EXPECT_EQ(ok->Left(), 3360);
    auto* title = f.Get<Label>(u"lblTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Font()->Bold());
    EXPECT_EQ(title->TabIndex(), 2);
    EXPECT_EQ(f.Get<Label>(u"lblCopyright")->TabIndex(), 3);
    EXPECT_TRUE(HasWarning(loaded, "about.frm:41: the property Picture of picIcon"));
    EXPECT_TRUE(HasWarning(loaded, "about.frm:38: the property ClipControls of picIcon"));
    EXPECT_NE(loaded.rest.root.Find(u"StartUpPosition"), nullptr) << "kept for saving";
    EXPECT_EQ(loaded.rest.code.size(), 5u);
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_about"));
}

TEST(FormLoaderTest, PlaceholdersKeepUnregisteredControlsAndMenusLoad) {
    Form f(u"frmCatalog");
    LoadedForm loaded = MustLoad(f, SamplePath("catalog.frm"));
    auto* grid = f.Get<Placeholder>(u"grdItems");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->PixelRect(), (platform::RECT{8, 112, 353, 233}));
    EXPECT_EQ(ProgIdOf(*grid), u"GridLib.DataGrid");
    EXPECT_TRUE(HasWarning(loaded, "catalog.frm:11: the class GridLib.DataGrid of grdItems"));
    EXPECT_EQ(f.Get<Timer>(u"tmrRefresh")->Interval(), 500);
    EXPECT_EQ(f.Get<ComboBox>(u"cmbKind")->Style(), 2);
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_catalog"));

    Form options(u"frmOptions");
    MustLoad(options, SamplePath("options.frm"));
    auto* flat = options.Get<OptionButton>(u"optStyle", 0);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Container(), options.Find(u"fraStyle"));
    EXPECT_TRUE(flat->Value());
    EXPECT_TRUE(options.KeyPreview());
    ASSERT_NE(options.FindMenu(u"mnuFileExit"), nullptr);
    EXPECT_EQ(options.FindMenu(u"mnuFileExit")->Caption(), u"E&xit");
    options.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(options.Picture(), "loaded_options"));
}

TEST(FormLoaderTest, LoadsTheDrawingControls) {
    Form f(u"frmDraw");
    MustLoad(f, SamplePath("drawing.frm"));
    EXPECT_EQ(f.Get<HScrollBar>(u"hsbZoom")->Value(), 25);
    EXPECT_EQ(f.Get<VScrollBar>(u"vsbPan")->Min(), -10);
    EXPECT_EQ(f.Get<Shape>(u"shpFrame")->FillStyle(), Shape::vbCross);
    EXPECT_EQ(f.TabOrder()[0], f.Find(u"vsbPan"));
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_drawing"));
}

class FormRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FormRoundTripTest, SavingAndLoadingAgainGivesTheSameFormAndKeepsTheRest) {
    std::string name = GetParam();
    std::u16string formName = platform::Utf8ToUtf16(name == "about.frm"     ? "frmAbout"
                                                    : name == "catalog.frm" ? "frmCatalog"
                                                    : name == "options.frm" ? "frmOptions"
                                                                            : "frmDraw");
    Form first(formName);
    LoadedForm loaded = MustLoad(first, SamplePath(name));
    std::string once = platform::PlatformRoot() + "/once.frm";
    ASSERT_TRUE(SaveFormFile(first, once, &loaded.rest).ok());
    Form second(formName);
    LoadedForm again = MustLoad(second, once);
    std::string twice = platform::PlatformRoot() + "/twice.frm";
    ASSERT_TRUE(SaveFormFile(second, twice, &again.rest).ok());
    EXPECT_EQ(*platform::ReadWholeFile(twice), *platform::ReadWholeFile(once));
    EXPECT_EQ(second.Controls().size(), first.Controls().size());
    EXPECT_EQ(again.rest.code, loaded.rest.code);
    EXPECT_EQ(again.rest.objects, loaded.rest.objects);
    first.Show();
    second.Show();
    platform::SIZE size = platform::GetBitmapSize(first.Picture());
    ASSERT_EQ(platform::GetBitmapSize(second.Picture()), size);
    EXPECT_EQ(std::memcmp(platform::BitmapPixels(first.Picture()),
                          platform::BitmapPixels(second.Picture()), size_t(size.cx) * size.cy * 4),
              0)
        << "the same picture";
}

INSTANTIATE_TEST_SUITE_P(Samples, FormRoundTripTest,
                         ::testing::Values("about.frm", "options.frm", "catalog.frm",
                                           "drawing.frm"));

// A bound control's data source and field are kept in the file (the source
// by name, though no such control is on the form yet); DataChanged is not.
TEST(FormLoaderTest, BoundControlsKeepTheirDataSourceAndFieldInTheFile) {
    Form first(u"frmBranch");
    for (const char16_t* progId : {u"VB.TextBox", u"VB.Label", u"VB.CheckBox", u"VB.ComboBox"}) {
        auto added = AddStandardControl(first, progId, u"ctl" + std::u16string(progId + 3));
        ASSERT_TRUE(added.ok());
        DataBinding* binding = (*added)->Binding();
        ASSERT_NE(binding, nullptr);
        ASSERT_TRUE(binding->SetDataSource(u"NavBar1"));
        ASSERT_TRUE(binding->SetDataField(u"Branch" + std::u16string(progId + 3)));
        binding->SetDataChanged(true);
    }
    std::string path = platform::PlatformRoot() + "/bound.frm";
    ASSERT_TRUE(SaveFormFile(first, path).ok());
    std::string text = *platform::ReadWholeFile(path);
    EXPECT_EQ(text.find("DataChanged"), std::string::npos);
    Form second(u"frmBranch");
    LoadedForm loaded = MustLoad(second, path);
    EXPECT_TRUE(loaded.warnings.empty());
    DataBinding* check = second.Find(u"ctlCheckBox")->Binding();
    EXPECT_EQ(check->DataSource(), u"NavBar1");
    EXPECT_EQ(check->DataField(), u"BranchCheckBox");
    EXPECT_FALSE(check->DataChanged());
    EXPECT_EQ(second.Find(u"ctlLabel")->Binding()->DataField(), u"BranchLabel");
}

TEST(FormLoaderTest, AFormWithControlsIsNotLoadedInto) {
    Form f;
    ASSERT_TRUE(AddStandardControl(f, u"VB.Label", u"Label1").ok());
    auto loaded = LoadFormFile(f, SamplePath("about.frm"));
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().number, 5);
    Form g;
    auto broken = LoadFormFile(g, platform::PlatformRoot() + "/none.frm");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().number, 53);
}

}  // namespace
