// Forms from form files: the standard controls by programmatic name, the
// sample files loaded into forms (controls, places, warnings, pictures),
// placeholders, the round trip through a form, and registered component
// controls with their property-bag values.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "host/persist.h"
#include "host/tests/probe_fixture.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/controls/placeholder.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/data_binding.h"
#include "runtime/form_loader.h"
#include "runtime/hosted.h"
#include "runtime/tests/golden.h"

namespace {

using namespace runtime;

// Joins a sample's bare file name to the forms directory the build supplies as RUNTIME_FORMS_DIR.
// Samples are only read through this path; what the tests write goes under
// platform::PlatformRoot().
std::string SamplePath(const std::string& name) {
    return std::string(RUNTIME_FORMS_DIR) + "/" + name;
}

// Loads a file that the test expects to load. A helper that returns a value cannot use ASSERT, so
// a failure is recorded with EXPECT and an empty LoadedForm comes back. The calling test then runs
// on, and its later checks may fail as well.
LoadedForm MustLoad(Form& form, const std::string& path) {
    auto loaded = LoadFormFile(form, path);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? ""
                                             : platform::Utf16ToUtf8(loaded.error().description));
    return loaded.ok() ? std::move(*loaded) : LoadedForm{};
}

// Saves a form and records a failure with its description. Pass the rest member of the LoadedForm
// the form came from, so that what the form itself does not hold goes back into the file; a form
// built in code has none and leaves it null.
void MustSave(Form& form, const std::string& path, const FormFile* rest = nullptr) {
    auto saved = SaveFormFile(form, path, rest);
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : platform::Utf16ToUtf8(saved.error().description));
}

// Tells whether some warning contains the part, matched exactly and with regard to case. Callers
// therefore give just the file, the line and the start of the message, and the end of the wording
// can change without breaking them.
bool HasWarning(const LoadedForm& loaded, const std::string& part) {
    for (const auto& w : loaded.warnings) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

// One row of the class table. Both members point at string literals, so rows can be copied freely.
struct ClassCase {
    const char16_t* progId;
    const char* typeName;
};

class StandardClassTest : public ::testing::TestWithParam<ClassCase> {};

// Checks the mapping in both directions: the programmatic name must create the right type, and
// ProgIdOf on the created control must give the same name back, in the table's spelling.
TEST_P(StandardClassTest, AddsTheControlByItsProgrammaticName) {
    Form f;
    auto added = AddStandardControl(f, GetParam().progId, u"Ctl1");
    ASSERT_TRUE(added.ok());
    EXPECT_STREQ((*added)->TypeName(), GetParam().typeName);
    EXPECT_EQ(ProgIdOf(**added), GetParam().progId);
}

// The type name doubles as the name of the test case. GoogleTest wants these names unique and made
// of letters, digits and underscores, so a new row needs a type name no other row uses.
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

// The error must carry the class name in its description as well as the number, so that a user can
// tell which control failed.
TEST(FormLoaderTest, AnUnknownClassIsError711NamingIt) {
    Form f;
    auto added = AddStandardControl(f, u"VB.Gauge", u"Gauge1");
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().number, 711);
    EXPECT_NE(added.error().description.find(u"VB.Gauge"), std::u16string::npos);
    EXPECT_TRUE(AddStandardControl(f, u"vb.label", u"Label1").ok()) << "case is ignored";
}

// The expected values are those written in about.frm, so a change to the sample must be matched
// here. That covers the positions 41 and 38 in the warnings and the code count of 5.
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
    // A property that is not taken produces a warning and does not stop the load. Each warning
    // begins with the file name and the line within it.
    EXPECT_TRUE(HasWarning(loaded, "about.frm:41: the property Picture of picIcon"));
    EXPECT_TRUE(HasWarning(loaded, "about.frm:38: the property ClipControls of picIcon"));
    // StartUpPosition is looked up in the rest and not on the form: the loader hands it back
    // there, so that a later save can write it again.
    EXPECT_NE(loaded.rest.root.Find(u"StartUpPosition"), nullptr) << "kept for saving";
    EXPECT_EQ(loaded.rest.code.size(), 5u);
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_about"));
}

// Covers two samples: one with a control of an unregistered class, and one with a control array
// inside a frame and a menu.
TEST(FormLoaderTest, PlaceholdersKeepUnregisteredControlsAndMenusLoad) {
    Form f(u"frmCatalog");
    LoadedForm loaded = MustLoad(f, SamplePath("catalog.frm"));
    auto* grid = f.Get<Placeholder>(u"grdItems");
    ASSERT_NE(grid, nullptr);
    // The rectangle is left, top, right, bottom in pixels, so the placeholder occupies 345 by 121
    // pixels at (8, 112), the room the missing grid would have had.
    EXPECT_EQ(grid->PixelRect(), (platform::RECT{8, 112, 353, 233}));
    // The placeholder still answers with the class named in the file and not with a name of its
    // own, which is what lets a save write the block under the right class.
    EXPECT_EQ(ProgIdOf(*grid), u"GridLib.DataGrid");
    EXPECT_TRUE(HasWarning(loaded, "catalog.frm:11: the class GridLib.DataGrid of grdItems"));
    EXPECT_EQ(f.Get<Timer>(u"tmrRefresh")->Interval(), 500);
    EXPECT_EQ(f.Get<ComboBox>(u"cmbKind")->Style(), 2);
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_catalog"));

    Form options(u"frmOptions");
    MustLoad(options, SamplePath("options.frm"));
    // optStyle is a control array, so the element is found by name and index together.
    auto* flat = options.Get<OptionButton>(u"optStyle", 0);
    ASSERT_NE(flat, nullptr);
    // The button's block is nested in the frame's block in the file, and this nesting must come
    // back as the container, not just as a position on the form.
    EXPECT_EQ(flat->Container(), options.Find(u"fraStyle"));
    EXPECT_TRUE(flat->Value());
    EXPECT_TRUE(options.KeyPreview());
    // Menus are looked up with FindMenu, apart from the controls that Find returns. The caption
    // keeps its ampersand, which marks the access key.
    ASSERT_NE(options.FindMenu(u"mnuFileExit"), nullptr);
    EXPECT_EQ(options.FindMenu(u"mnuFileExit")->Caption(), u"E&xit");
    options.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(options.Picture(), "loaded_options"));
}

TEST(FormLoaderTest, LoadsTheDrawingControls) {
    Form f(u"frmDraw");
    MustLoad(f, SamplePath("drawing.frm"));
    EXPECT_EQ(f.Get<HScrollBar>(u"hsbZoom")->Value(), 25);
    // A negative minimum checks that the sign survives the reading of numbers.
    EXPECT_EQ(f.Get<VScrollBar>(u"vsbPan")->Min(), -10);
    EXPECT_EQ(f.Get<Shape>(u"shpFrame")->FillStyle(), Shape::vbCross);
    EXPECT_EQ(f.TabOrder()[0], f.Find(u"vsbPan"));
    f.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(f.Picture(), "loaded_drawing"));
}

class FormRoundTripTest : public ::testing::TestWithParam<const char*> {};

// Loads the sample, saves it, loads that copy and saves again. The two saved files are compared
// with each other and not with the sample, so the saver may lay the text out differently from the
// sample as long as its own output is stable.
TEST_P(FormRoundTripTest, SavingAndLoadingAgainGivesTheSameFormAndKeepsTheRest) {
    std::string name = GetParam();
    // Picks the form name belonging to each sample. The last branch takes whatever is left, so a
    // sample added to the list below without a branch here would be loaded into a form called
    // frmDraw.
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
    // Equal files alone prove too little: if the first save dropped a control, both files would
    // lack it and still match. Comparing the second form and its rest with the first ones catches
    // such a loss.
    EXPECT_EQ(second.Controls().size(), first.Controls().size());
    EXPECT_EQ(again.rest.code, loaded.rest.code);
    EXPECT_EQ(again.rest.objects, loaded.rest.objects);
    first.Show();
    second.Show();
    platform::SIZE size = platform::GetBitmapSize(first.Picture());
    // The sizes must agree before the pixels are compared, since memcmp reads the first picture's
    // byte count from both bitmaps and would run past the end of a smaller second one.
    ASSERT_EQ(platform::GetBitmapSize(second.Picture()), size);
    // Each pixel takes four bytes, so a picture of 320 by 200 compares 256000 bytes. The cast
    // comes first so that the whole product is computed as size_t.
    EXPECT_EQ(std::memcmp(platform::BitmapPixels(first.Picture()),
                          platform::BitmapPixels(second.Picture()), size_t(size.cx) * size.cy * 4),
              0)
        << "the same picture";
}

// No name generator is given, so GoogleTest numbers the cases 0 to 3 in this order; a file name
// with its dot would not be a valid test name.
INSTANTIATE_TEST_SUITE_P(Samples, FormRoundTripTest,
                         ::testing::Values("about.frm", "options.frm", "catalog.frm",
                                           "drawing.frm"));

// A menu control array keeps its elements' indexes, so the saved file reads
// back; a block of another class inside a menu is left out, never turned
// into a menu.
TEST(FormLoaderTest, MenuArraysKeepTheirIndexesAndMenusHoldOnlyMenus) {
    std::string path = platform::PlatformRoot() + "/recent.frm";
    ASSERT_TRUE(platform::WriteFileAtomically(path,
                                              "VERSION 5.00\r\n"
                                              "Begin VB.Form frmRecent\r\n"
                                              "   Begin VB.Menu mnuFile\r\n"
                                              "      Caption = \"&File\"\r\n"
                                              "      Begin VB.Menu mnuRecent\r\n"
                                              "         Caption = \"one\"\r\n"
                                              "         Index = 0\r\n"
                                              "      End\r\n"
                                              "      Begin VB.Menu mnuRecent\r\n"
                                              "         Caption = \"two\"\r\n"
                                              "         Index = 1\r\n"
                                              "      End\r\n"
                                              "      Begin VB.CommandButton cmdStray\r\n"
                                              "      End\r\n"
                                              "   End\r\n"
                                              "End\r\n"));
    // Warnings count lines with VERSION as 1. The form begins on 2, mnuFile on 3, the two
    // mnuRecent blocks on 5 and 9, and cmdStray on 13, which is the position expected below.
    // Adding a line to the text above shifts it.
    Form first(u"frmRecent");
    LoadedForm loaded = MustLoad(first, path);
    EXPECT_TRUE(HasWarning(loaded, "recent.frm:13: the menu mnuFile cannot contain cmdStray"));
    // Index must be taken as a known menu property; if it were merely reported as unread, both
    // elements would lose their place in the array.
    EXPECT_FALSE(HasWarning(loaded, "Index"));
    const Menu* file = first.FindMenu(u"mnuFile");
    ASSERT_NE(file, nullptr);
    // Two items and not three: the stray button leaves no entry behind.
    ASSERT_EQ(file->Items().size(), 2u);
    EXPECT_EQ(file->Items()[1]->Index(), 1);
    // A menu outside any array reports the index -1, which keeps it apart from element 0 of an
    // array.
    EXPECT_EQ(file->Index(), -1);

    std::string once = platform::PlatformRoot() + "/recent-once.frm";
    ASSERT_TRUE(SaveFormFile(first, once, &loaded.rest).ok());
    Form second(u"frmRecent");
    LoadedForm again = MustLoad(second, once);
    // The stray block was left out of the saved file, so reading that file gives nothing to warn
    // about. The message is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(again.warnings.empty()) << again.warnings.front();
    ASSERT_NE(second.FindMenu(u"mnuFile"), nullptr);
    const auto& items = second.FindMenu(u"mnuFile")->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Caption(), u"one");
    EXPECT_EQ(items[0]->Index(), 0);
    EXPECT_EQ(items[1]->Caption(), u"two");
    EXPECT_EQ(items[1]->Index(), 1);
}

// One tab order case: the label names the test, the controls are pasted into a minimal form, and
// the order lists the control names expected from first to last.
struct TabCase {
    const char* label;
    const char* controls;  // the blocks inside the form
    std::vector<std::u16string> order;
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of TabCase.
// It prints the label where the default would dump the bytes of the struct.
void PrintTo(const TabCase& c, std::ostream* os) {
    *os << c.label;
}

class TabOrderTest : public ::testing::TestWithParam<TabCase> {};

// Each control the file places gets its TabIndex, the others fill the gaps
// in file order, and saving and loading again keeps the order.
TEST_P(TabOrderTest, ControlsTakeTheirPlacesAndKeepThemThroughSaving) {
    std::string path = platform::PlatformRoot() + "/tabs.frm";
    // The case supplies only the control blocks; the version line, the opening of the form and its
    // closing End are added here.
    ASSERT_TRUE(platform::WriteFileAtomically(
        path, std::string("VERSION 5.00\r\nBegin VB.Form frmTabs\r\n") + GetParam().controls +
                  "End\r\n"));
    // Lists control names in tab order, so that a failed comparison shows readable names instead
    // of pointers.
    auto names = [](const Form& form) {
        std::vector<std::u16string> list;
        for (Control* c : form.TabOrder()) list.push_back(c->Name());
        return list;
    };
    Form first(u"frmTabs");
    LoadedForm loaded = MustLoad(first, path);
    EXPECT_EQ(names(first), GetParam().order);
    std::string once = platform::PlatformRoot() + "/tabs-once.frm";
    MustSave(first, once, &loaded.rest);
    Form second(u"frmTabs");
    LoadedForm again = MustLoad(second, once);
    // The order is checked again on the reloaded form, because the first load could place the
    // controls correctly and the save still write the wrong indexes.
    EXPECT_EQ(names(second), GetParam().order);
    std::string twice = platform::PlatformRoot() + "/tabs-twice.frm";
    MustSave(second, twice, &again.rest);
    EXPECT_EQ(*platform::ReadWholeFile(twice), *platform::ReadWholeFile(once));
}

// In the first case cmdA holds place 1 and cmdB place 3, so lblX fills 0 and lblY fills 2. In the
// second, places 5 and 6 lie beyond three controls: the unplaced thing comes first and the two
// buttons follow in the order of their numbers. In the third, both buttons ask for 0: cmdA is
// earlier in the file and gets it, cmdB comes directly after, and the unplaced cmdC is last.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrderTest,
    ::testing::Values(TabCase{"PlacesBetweenUnplacedControls",
                              "Begin VB.CommandButton cmdB\r\nTabIndex = 3\r\nEnd\r\n"
                              "Begin VB.Label lblX\r\nEnd\r\n"
                              "Begin VB.CommandButton cmdA\r\nTabIndex = 1\r\nEnd\r\n"
                              "Begin VB.Label lblY\r\nEnd\r\n",
                              {u"lblX", u"cmdA", u"lblY", u"cmdB"}},
                      TabCase{"PlacesPastTheEnd",
                              "Begin VB.CommandButton cmdA\r\nTabIndex = 5\r\nEnd\r\n"
                              "Begin VB.CommandButton cmdB\r\nTabIndex = 6\r\nEnd\r\n"
                              "Begin Other.Thing thing\r\nEnd\r\n",
                              {u"thing", u"cmdA", u"cmdB"}},
                      TabCase{"RepeatedPlaces",
                              "Begin VB.CommandButton cmdA\r\nTabIndex = 0\r\nEnd\r\n"
                              "Begin VB.CommandButton cmdB\r\nTabIndex = 0\r\nEnd\r\n"
                              "Begin VB.CommandButton cmdC\r\nEnd\r\n",
                              {u"cmdA", u"cmdB", u"cmdC"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A bound control's data source and field are kept in the file (the source
// by name, though no such control is on the form yet); DataChanged is not.
TEST(FormLoaderTest, BoundControlsKeepTheirDataSourceAndFieldInTheFile) {
    Form first(u"frmBranch");
    // Adding 3 to the pointer skips the "VB." prefix, so VB.CheckBox becomes the control
    // ctlCheckBox bound to the field BranchCheckBox. The checks after loading rely on these names.
    for (const char16_t* progId : {u"VB.TextBox", u"VB.Label", u"VB.CheckBox", u"VB.ComboBox"}) {
        auto added = AddStandardControl(first, progId, u"ctl" + std::u16string(progId + 3));
        ASSERT_TRUE(added.ok());
        DataBinding* binding = (*added)->Binding();
        ASSERT_NE(binding, nullptr);
        ASSERT_TRUE(binding->SetDataSource(u"NavBar1"));
        ASSERT_TRUE(binding->SetDataField(u"Branch" + std::u16string(progId + 3)));
        // Set to true on purpose: with the flag left false, its absence from the file and the
        // false value after loading would show nothing.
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
    // The file is a valid sample, so the refusal with error 5 can only come from the label already
    // on the form.
    auto loaded = LoadFormFile(f, SamplePath("about.frm"));
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().number, 5);
    Form g;
    // Here it is the other way round: the form is empty and the file does not exist, which gives
    // error 53.
    auto broken = LoadFormFile(g, platform::PlatformRoot() + "/none.frm");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().number, 53);
}

// The display controls of this tree, registered as users register them.
class ComponentFormFileTest : public ::testing::Test {
  protected:
    // Runs before each test of the fixture. A library that does not register ends SetUp with a
    // fatal failure, and GoogleTest then skips the test body.
    void SetUp() override {
        ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/glowPlate.ocx")), 0);
        ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/fillGauge.ocx")), 0);
    }
    // Returns the component's own object, not the one from Object() that puts the extender's
    // members in front. The difference matters for names both sides have, such as Height.
    static host::IDispatch* Own(Control& control) { return control.InnerObject(); }
    // Sets a property and expects success. The ASSERT leaves only this helper, so the calling test
    // goes on after a failure.
    static void Put(Control& control, const char16_t* name, host::Variant value) {
        ASSERT_TRUE(host::PutProperty(Own(control), name, std::move(value)).ok())
            << platform::Utf16ToUtf8(name);
    }
    // Takes an object and not a control, so that it also reads from a font. A failed read is
    // recorded and gives an empty Variant, which lets the caller's comparison run without a result
    // to dereference.
    static host::Variant Get(host::IDispatch* object, const char16_t* name) {
        auto value = host::GetProperty(object, name);
        EXPECT_TRUE(value.ok()) << platform::Utf16ToUtf8(name);
        return value.ok() ? *value : host::Variant();
    }
    std::string Path(const char* name) { return platform::PlatformRoot() + "/" + name; }
};

TEST_F(ComponentFormFileTest, TheDisplayControlsRoundTripWithTheirPropertyBags) {
    Form first(u"frmPanel");
    HostedControl& plate = **PlaceControl(first, u"glowPlate.glowPlate", u"plate1");
    plate.Move(120, 120, 3000, 900);
    Put(plate, u"Text", host::Variant(u"-12.5"));
    Put(plate, u"DigitsTotal", host::Variant(int32_t{6}));
    Put(plate, u"Height", host::Variant(int32_t{31}));  // the segments', not the extender's
    Put(plate, u"ActiveColor", host::Variant(int32_t{0x00FF00}));
    // The index 0 makes the gauge an element of a control array, so after loading it has to be
    // looked up by name and index.
    HostedControl& gauge = **PlaceControl(first, u"fillGauge.fillGauge", u"Level", 0);
    gauge.Move(3240, 120, 1200, 2400);
    gauge.SetTag(u"main");
    Put(gauge, u"CurrentValue", host::Variant(int32_t{33}));
    Put(gauge, u"BarStyle", host::Variant(int32_t{3}));
    Put(gauge, u"BarSegmentSize", host::Variant(int32_t{7}));
    Put(gauge, u"Text", host::Variant(u"@C of @D"));
    // The font is an object of its own, so its values are set through the object the property
    // returns. They reach the saved file only if that is the gauge's live font and not a copy.
    host::ComPtr<host::IDispatch> font = Get(Own(gauge), u"Font").Dispatch();
    ASSERT_TRUE(host::PutProperty(font.get(), u"Name", host::Variant(u"Arial")).ok());
    ASSERT_TRUE(host::PutProperty(font.get(), u"Size", host::Variant(13.5)).ok());
    ASSERT_TRUE(host::PutProperty(font.get(), u"Italic", host::Variant(true)).ok());
    MustSave(first, Path("once.frm"));
    std::string text = *platform::ReadWholeFile(Path("once.frm"));
    // The prefix Object. separates the component's Height of 31 from the extender's Height of 900
    // in the same block. Names are padded to 16 columns: 13 characters and 3 spaces here, before
    // the equals sign.
    EXPECT_NE(text.find("Object.Height   =   31"), std::string::npos) << text;
    // An object-valued property is written as a nested block, not as a single line.
    EXPECT_NE(text.find("BeginProperty Font"), std::string::npos) << text;

    Form second(u"frmPanel");
    LoadedForm loaded = MustLoad(second, Path("once.frm"));
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    // The casts give null if a control is absent or came back as something other than a
    // HostedControl; the check after them stops the test before either pointer is used.
    auto* plateAgain = dynamic_cast<HostedControl*>(second.Find(u"plate1"));
    auto* gaugeAgain = dynamic_cast<HostedControl*>(second.Find(u"Level", 0));
    ASSERT_TRUE(plateAgain && gaugeAgain);
    // The two heights must stay apart through the file: 900 for the control's place on the form,
    // 31 for the segments inside it. Mixing them up would swap or overwrite one of them.
    EXPECT_EQ(plateAgain->Height(), 900);
    EXPECT_EQ(Get(Own(*plateAgain), u"Height"), host::Variant(int32_t{31}));
    EXPECT_EQ(Get(Own(*plateAgain), u"Text"), host::Variant(u"-12.5"));
    EXPECT_EQ(Get(Own(*plateAgain), u"DigitsTotal"), host::Variant(int32_t{6}));
    EXPECT_EQ(Get(Own(*plateAgain), u"ActiveColor"), host::Variant(int32_t{0x00FF00}));
    EXPECT_EQ(gaugeAgain->Tag(), u"main");
    EXPECT_EQ(gaugeAgain->Left(), 3240);
    EXPECT_EQ(Get(Own(*gaugeAgain), u"BarSegmentSize"), host::Variant(int32_t{7}));
    EXPECT_EQ(Get(Own(*gaugeAgain), u"Text"), host::Variant(u"@C of @D"));
    host::ComPtr<host::IDispatch> fontAgain = Get(Own(*gaugeAgain), u"Font").Dispatch();
    ASSERT_TRUE(fontAgain);
    EXPECT_EQ(Get(fontAgain.get(), u"Name"), host::Variant(u"Arial"));
    EXPECT_EQ(Get(fontAgain.get(), u"Italic"), host::Variant(true));
    // The size is converted to a double first, so the check does not depend on the numeric type
    // the font returns; 13.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(host::ToR8(Get(fontAgain.get(), u"Size")).value(), 13.5);

    MustSave(second, Path("twice.frm"), &loaded.rest);
    EXPECT_EQ(*platform::ReadWholeFile(Path("twice.frm")), text);
    first.Show();
    second.Show();
    platform::SIZE size = platform::GetBitmapSize(first.Picture());
    EXPECT_EQ(std::memcmp(platform::BitmapPixels(first.Picture()),
                          platform::BitmapPixels(second.Picture()), size_t(size.cx) * size.cy * 4),
              0)
        << "the same picture";
}

// What a component control does not take is reported and, for a control
// that refuses its properties, kept in a placeholder that saves it back.
TEST_F(ComponentFormFileTest, RefusedPropertiesAreReportedAndKept) {
    // The two plates differ in what goes wrong: plate1 names a property the component does not
    // have, while plate2 gives a known property a value it cannot take.
    ASSERT_TRUE(platform::WriteFileAtomically(Path("panel.frm"),
                                              "VERSION 5.00\r\n"
                                              "Begin VB.Form frmPanel\r\n"
                                              "   Begin glowPlate.glowPlate plate1\r\n"
                                              "      DigitsTotal     =   6\r\n"
                                              "      Sparkle         =   -1  'True\r\n"
                                              "   End\r\n"
                                              "   Begin glowPlate.glowPlate plate2\r\n"
                                              "      DigitsTotal     =   \"many\"\r\n"
                                              "      Left            =   240\r\n"
                                              "   End\r\n"
                                              "End\r\n")
                    .ok());
    Form f(u"frmPanel");
    LoadedForm loaded = MustLoad(f, Path("panel.frm"));
    // Sparkle stands on the fifth line of the text and is reported there. For plate2 the whole
    // control is reported, at the seventh line where its block begins, and not at the value that
    // was refused.
    EXPECT_TRUE(HasWarning(loaded, "panel.frm:5: the property Sparkle of plate1 is not read"));
    EXPECT_TRUE(HasWarning(loaded, "panel.frm:7: the control plate2 of the class glowPlate"));
    // The unknown property costs plate1 nothing else: it is still the real component and has the
    // DigitsTotal given before Sparkle.
    EXPECT_EQ(Get(f.Find(u"plate1")->InnerObject(), u"DigitsTotal"), host::Variant(int32_t{6}));
    auto* kept = f.Get<Placeholder>(u"plate2");
    ASSERT_NE(kept, nullptr);
    // The position is applied to the placeholder too, although Left follows the refused value in
    // the block.
    EXPECT_EQ(kept->Left(), 240);
    MustSave(f, Path("saved.frm"), &loaded.rest);
    // The refused value goes back as the file had it, quotes included, so a load and save does not
    // lose it.
    EXPECT_NE(platform::ReadWholeFile(Path("saved.frm"))->find("DigitsTotal     =   \"many\""),
              std::string::npos);
}

// A placement the control refuses leaves nothing of it on the form, and
// takes nothing else with it.
TEST_F(ComponentFormFileTest, APlacementTheControlRefusesLeavesNothingBehind) {
    Form f;
    // The same class is placed first without a bag. This shows that the component itself can be
    // created, so the refusal below comes from the bag's contents, and it gives the test a
    // neighbour that must survive.
    ASSERT_TRUE(PlaceControl(f, u"glowPlate.glowPlate", u"plate1").ok());
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_EQ(bag->Write(u"DigitsTotal", host::Variant(u"many")), host::S_OK);
    // The bag hands the control its stored properties while it is being placed, so the refusal
    // arrives when the control has already been partly set up and must be taken off again.
    auto refused = PlaceControl(f, u"glowPlate.glowPlate", u"plate2", -1, nullptr, bag.get());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(f.Find(u"plate2"), nullptr) << "the refused control is gone";
    ASSERT_NE(f.Find(u"plate1"), nullptr) << "the one placed before stays";
    // The count also catches a leftover that Find would miss because it has no name yet.
    EXPECT_EQ(f.Controls().size(), 1u);
}

// A control's object describes the extender's members and the control's own
// (those the extender hides once), each under the identifier a call by name
// finds.
TEST_F(ComponentFormFileTest, AControlDescribesTheExtendersMembersAndItsOwn) {
    Form f;
    HostedControl& plate = **PlaceControl(f, u"glowPlate.glowPlate", u"plate1");
    Control& list = **AddStandardControl(f, u"VB.ListBox", u"lstItems");
    Control& shape = **AddStandardControl(f, u"VB.Shape", u"shpBox");
    struct Case {
        Control* control;
        std::vector<std::u16string> members;
    };
    // One hosted component, one standard control with a list and one drawing control, each with a
    // few members that must be described.
    for (const Case& c : {Case{&plate, {u"Left", u"SetFocus", u"DigitsTotal", u"GetShowMask"}},
                          Case{&list, {u"Name", u"Sorted", u"ListCount", u"AddItem", u"List"}},
                          Case{&shape, {u"Tag", u"FillColor", u"BorderWidth"}}}) {
        host::IDispatch* object = c.control->Object();
        const host::InterfaceInfo* info = object->GetTypeInfo();
        ASSERT_NE(info, nullptr);
        std::map<std::u16string, host::DISPID> ids;
        for (const host::MemberInfo& m : info->members) {
            // Names are folded because lookup by name ignores case. A name may occur more than
            // once, as with the reading and writing side of a property, but only under one
            // identifier.
            auto [at, fresh] = ids.emplace(platform::FoldCase(m.name), m.id);
            EXPECT_TRUE(fresh || at->second == m.id) << platform::Utf16ToUtf8(m.name) << " twice";
            // The identifier in the description must be the one a call by name resolves to;
            // otherwise a caller using the description would reach a different member from one
            // using the name.
            EXPECT_EQ(*host::GetDispId(object, m.name), m.id) << platform::Utf16ToUtf8(m.name);
        }
        for (const std::u16string& name : c.members) {
            EXPECT_TRUE(ids.count(platform::FoldCase(name))) << platform::Utf16ToUtf8(name);
        }
    }
    EXPECT_EQ(plate.Object()->GetTypeInfo()->FindByName(u"Height")->id,
              *host::GetDispId(plate.Object(), u"Height"))
        << "the extender's Height hides the segments'";
    // ListCount can only be read, so its description must be that of a property get.
    EXPECT_EQ(list.Object()->GetTypeInfo()->FindByName(u"ListCount")->kind,
              host::MemberKind::PropertyGet);
    // Different control classes need different interface identifiers, or a caller that remembers
    // descriptions by identifier would mix up their members.
    EXPECT_NE(list.Object()->GetTypeInfo()->iid, shape.Object()->GetTypeInfo()->iid);
}

// Each display control library has a window class of its own: the second
// library to show a control on a form gets its window too.
TEST_F(ComponentFormFileTest, BothDisplayControlsGetTheirOwnWindow) {
    Form f;
    HostedControl& plate = **PlaceControl(f, u"glowPlate.glowPlate", u"plate1");
    HostedControl& gauge = **PlaceControl(f, u"fillGauge.fillGauge", u"Level");
    // Both controls are on the form before it is shown, and their windows are looked at only
    // afterwards.
    f.Show();
    for (HostedControl* control : {&plate, &gauge}) {
        platform::HWND window = control->Component()->Window();
        ASSERT_NE(window, nullptr) << platform::Utf16ToUtf8(control->Name());
        // Having a window is not enough: it must be a direct child of this form's window.
        EXPECT_EQ(platform::GetParent(window), f.hWnd());
    }
}

}  // namespace
