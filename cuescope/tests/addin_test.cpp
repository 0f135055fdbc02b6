// The add-in in the environment, driven as the environment and the person
// at it would: loading and unloading it, selecting controls on a designer,
// activating components, running the project, clicking the toolbar button,
// the tool window's combo and list. Time passes on the message clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuescope/document_view.h"
#include "cuescope/extensibility.h"
#include "cuescope/resources.h"
#include "host/conformance/conformance.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "registered.h"
#include "runtime/controls/combo_box.h"
#include "runtime/controls/list_box.h"
#include "runtime/controls/timer.h"
#include "runtime/ide/environment.h"
#include "runtime/screen.h"

namespace cuescope {
namespace {

using Names = std::vector<std::u16string>;

constexpr const char16_t* kProgId = u"CueScope.Connect";

// Records a failed result together with its error message, but does not end the test, because
// EXPECT_TRUE only notes the failure. The value is then moved out either way, so this is for steps
// that are expected to succeed.
template <class T>
T Must(platform::Result<T> r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

// Takes the base class that the combo and the list box share, so one helper reads both. List
// indexes count from 0, unlike the environment's collections, which these tests index from 1.
Names Items(const runtime::ListControl& list) {
    Names names;
    for (int32_t i = 0; i < list.ListCount(); ++i) names.push_back(*list.List(i));
    return names;
}

// Form1's code: Command1's two procedures with the form's own Load between
// them, so that module order and name order differ.
const std::vector<std::u16string> kFormCode{
    u"Option Explicit",                  // 1
    u"",                                 // 2
    u"Private Sub Command1_GotFocus()",  // 3
    u"    Text10.Text = \"\"",           // 4
    u"End Sub",                          // 5
    u"",                                 // 6
    u"Private Sub Form_Load()",          // 7
    u"    Text1(0).Text = \"0\"",        // 8
    u"End Sub",                          // 9
    u"",                                 // 10
    u"Sub Command1_Click()",             // 11
    u"    Text10.Text = \"clicked\"",    // 12
    u"End Sub",                          // 13
};

// Each test gets a new environment holding one project with Form1, but the add-in is loaded by the
// test itself, since the connect mode is often what is being tested. The tests share the
// hand-driven clock now_ and the message boxes collected in boxes_.
class AddinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock reads now_ on each call, so time stands still until a test calls Advance.
        platform::SetMessageClock([this] { return now_; });
        ASSERT_EQ(testing::RegisterAddin(), 0);
        vbe_ = ide::MakeEnvironment();
        project_ = Must(vbe_->VBProjects().Add(u"Project1"));
        form_ = Must(project_->VBComponents().Add(ide::ComponentType::VBForm, u"Form1", kFormCode));
        ide::Designer& designer = *form_->Designer();
        // The order in which the controls are added is the order the combo is expected to list
        // them in: Command1, then Text1, then Text10.
        command1_ = Must(designer.AddControl(u"VB.CommandButton", u"Command1"));
        // Three elements with indexes 0 to 2 make Text1 a control array, which the combo should
        // show as a single entry.
        for (int16_t i = 0; i < 3; ++i)
            text1_.push_back(Must(designer.AddControl(u"VB.TextBox", u"Text1", i)));
        text10_ = Must(designer.AddControl(u"VB.TextBox", u"Text10"));
    }

    // The order matters: UnloadAddin needs the environment, so the add-in goes first. The clock
    // function captures this fixture and has to be taken out before the fixture is destroyed.
    void TearDown() override {
        Unload();
        vbe_.reset();
        platform::SetMessageClock({});
    }

    // A failed ASSERT returns from this helper only, not from the test that called it; addin_ then
    // keeps its earlier value.
    void Load(int32_t mode) {
        host::Result<host::ComPtr<IDTExtensibility>> loaded = LoadAddin(*vbe_, kProgId, mode);
        ASSERT_TRUE(loaded) << platform::Utf16ToUtf8(loaded.error().description);
        addin_ = *loaded;
    }
    void Unload() {
        // Makes a second call harmless, so a test may unload the add-in itself and TearDown can
        // still call this.
        if (!addin_) return;
        UnloadAddin(*vbe_, kProgId, *addin_.get(), kRemoveByUser);
        addin_ = nullptr;
    }

    // Moves the clock before announcing it, then pumps the messages, so that a timer which has
    // become due runs its handler before this returns.
    void Advance(uint64_t ms) {
        now_ += ms;
        platform::NotifyClockAdvanced();
        platform::PumpWaitingMessages();
    }

    // Picks the last window of the collection, which counts from 1. This holds as long as the
    // add-in's window is the newest one, and there must be at least one window.
    ide::Window& ToolWindow() { return *Must(vbe_->Windows().Item(vbe_->Windows().Count())); }
    // Reaches the form inside the tool window by asking the window's document for IEventListView.
    // The two pointers are released on return, so the reference is good only while the window
    // itself keeps the document alive.
    runtime::Form& Surface() {
        host::ComPtr<host::IDispatch> document = ide::DocumentObject(ToolWindow().Document());
        host::ComPtr<IEventListView> view;
        EXPECT_TRUE(document);
        EXPECT_EQ(document->QueryInterface(IEventListView::Iid(), view.PutVoid()), host::S_OK);
        return view->Surface();
    }
    // These three look the control up again on each call, so after an unload and a new load they
    // give the new window's controls and not stale ones.
    runtime::ComboBox& Combo() { return *Surface().Get<runtime::ComboBox>(u"cmbControls"); }
    runtime::ListBox& List() { return *Surface().Get<runtime::ListBox>(u"lstTabIndex"); }
    runtime::Timer& Timer() { return *Surface().Get<runtime::Timer>(u"tmr"); }

    // Connected after start-up, with Form1 open in its designer.
    void LoadWithFormOpen() {
        Load(kConnectAfterStartup);
        // Activated only after loading, so that the add-in is already connected when the designer
        // opens.
        ASSERT_TRUE(form_->Activate().ok());
    }
    void Select(ide::VBControl& control) {
        ASSERT_TRUE(form_->Designer()->ClickControl(control).ok());
    }

    ide::CommandBar& Standard() { return *Must(vbe_->CommandBars().Item(u"Standard")); }
    // The add-in's button: the one with its caption.
    std::shared_ptr<ide::CommandBarControl> Button() {
        for (int32_t i = 1; i <= Standard().Controls().Count(); ++i) {
            auto control = Must(Standard().Controls().Item(i));
            if (control->Caption() == u"CueScope Window") return control;
        }
        // Null is an expected answer here: several tests check that the button is absent.
        return nullptr;
    }

    uint64_t now_ = 5000;
    // Declared before responder_, whose function appends to it, so it is destroyed after the
    // responder.
    std::vector<platform::MessageBoxRequest> boxes_;
    // Answers each message box with OK at once and keeps the request, so no test waits for a
    // person and the text can be checked afterwards.
    platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& r) {
        boxes_.push_back(r);
        return platform::IDOK;
    }};
    std::unique_ptr<ide::Vbe> vbe_;
    std::shared_ptr<ide::VBProject> project_;
    std::shared_ptr<ide::VBComponent> form_;
    std::shared_ptr<ide::VBControl> command1_, text10_;
    std::vector<std::shared_ptr<ide::VBControl>> text1_;
    host::ComPtr<IDTExtensibility> addin_;
};

TEST_F(AddinTest, TheComboNamesTheDesignerAndEachControlNameOnce) {
    LoadWithFormOpen();
    // The first entry stands for the designer itself, followed by one entry per name: Text1 has
    // three elements but appears once.
    EXPECT_EQ(Items(Combo()), (Names{u"Form", u"Command1", u"Text1", u"Text10"}));

    // A name that begins a name listed before it is left out.
    auto other = Must(project_->VBComponents().Add(ide::ComponentType::UserControl, u"Gauge"));
    // Here Text10 comes first, so Text1, being its beginning, is dropped. On Form1 the order was
    // the reverse and both were listed, because Text10 does not begin Text1.
    Must(other->Designer()->AddControl(u"VB.TextBox", u"Text10"));
    Must(other->Designer()->AddControl(u"VB.TextBox", u"Text1"));
    ASSERT_TRUE(other->Activate().ok());
    EXPECT_EQ(Items(Combo()), (Names{u"UserControl", u"Text10"}));
}

TEST_F(AddinTest, SelectingAControlListsItsProceduresAndAClickPutsTheCaretIntoOne) {
    LoadWithFormOpen();
    Select(*command1_);
    EXPECT_EQ(Combo().Text(), u"Command1");
    EXPECT_EQ(Items(List()), (Names{u"GotFocus", u"Click"})) << "module order";
    EXPECT_FALSE(Timer().Running());

    ASSERT_TRUE(List().ClickItem(1).ok());
    ide::CodePane& pane = form_->CodeModule().CodePane();
    EXPECT_EQ(pane.GetSelection(), (ide::CodePosition{12, 1, 12, 1}))
        << "the line after Sub Command1_Click()";
    EXPECT_EQ(vbe_->ActiveCodePane(), &pane);

    // Any element of a control array chooses the array's entry.
    Select(*text1_[2]);
    EXPECT_EQ(Combo().Text(), u"Text1");
    // The list is empty because kFormCode has no procedure whose name starts with Text1_, though
    // Form_Load mentions the control.
    EXPECT_EQ(Items(List()), Names{});
}

TEST_F(AddinTest, FallsBackToTheDesignersOwnProcedures100msAfterTheSelectionEmpties) {
    LoadWithFormOpen();
    Select(*command1_);
    ASSERT_TRUE(form_->Designer()->ClearSelection().ok());
    EXPECT_TRUE(Timer().Running());
    // Checks both sides of the limit: after 99 ms the old entry still stands, and 1 ms more makes
    // the full 100 and switches to the form. The timer must then have stopped, so it fires once
    // for each emptied selection.
    Advance(99);
    EXPECT_EQ(Combo().Text(), u"Command1");
    Advance(1);
    EXPECT_EQ(Combo().Text(), u"Form");
    EXPECT_EQ(Items(List()), Names{u"Load"});
    EXPECT_FALSE(Timer().Running());
}

TEST_F(AddinTest, WhileTheProjectRunsTheListIsNotRebuilt) {
    LoadWithFormOpen();
    Select(*command1_);
    vbe_->StartRunning();
    Select(*text10_);
    EXPECT_EQ(Combo().Text(), u"Text10");
    // Text10 has no procedures, so a rebuild would have emptied the list. Finding Command1's two
    // entries still there proves that only the combo followed the selection.
    EXPECT_EQ(Items(List()), (Names{u"GotFocus", u"Click"}));
    vbe_->StopRunning();
    Select(*text1_[0]);
    EXPECT_EQ(Items(List()), Names{});
}

TEST_F(AddinTest, AStandardModuleListsNothing) {
    // The procedures are deliberately named like a form's and a control's, so a search by name
    // alone would find them and fail the test.
    auto module = Must(project_->VBComponents().Add(
        ide::ComponentType::StdModule, u"Module1",
        {u"Sub Form_Load()", u"End Sub", u"Sub Command1_Click()", u"End Sub"}));
    LoadWithFormOpen();
    ASSERT_TRUE(module->Activate().ok());
    EXPECT_EQ(Combo().ListCount(), 0);
    host::ComPtr<host::IDispatch> document = ide::DocumentObject(ToolWindow().Document());
    // Asks for a refresh by method name through IDispatch, so the list must stay empty even on an
    // explicit request.
    ASSERT_TRUE(host::CallMethod(document.get(), u"RefreshFormEvents", {}));
    EXPECT_EQ(List().ListCount(), 0);
    // Lets the 100 ms of the fallback timer pass, so that a late refresh would show up as well.
    Advance(100);
    EXPECT_EQ(Combo().ListCount(), 0);
    EXPECT_EQ(List().ListCount(), 0);
}

TEST_F(AddinTest, ChoosingANameInTheComboSelectsThatControl) {
    LoadWithFormOpen();
    Select(*text10_);
    // The entries are Form, Command1, Text1 and Text10, numbered from 0, so 1 is Command1.
    ASSERT_TRUE(Combo().SetListIndex(1).ok());  // Command1
    EXPECT_TRUE(command1_->InSelection());
    EXPECT_FALSE(text10_->InSelection());
    EXPECT_EQ(Items(List()), (Names{u"GotFocus", u"Click"}));

    ASSERT_TRUE(Combo().SetListIndex(0).ok());  // Form
    EXPECT_EQ(Items(List()), Names{u"Load"});

    // A control array cannot be selected by its name: the selection empties
    // and nothing else happens.
    ASSERT_TRUE(Combo().SetListIndex(2).ok());  // Text1
    EXPECT_EQ(form_->Designer()->SelectedVBControls().Count(), 0);
    for (const auto& element : text1_) EXPECT_FALSE(element->InSelection());
}

// Runs through three connections, because the setting is checked after each unload and its effect
// only shows at the next load: visible gives "1" and the window reopens, hidden gives "0" and it
// stays closed.
TEST_F(AddinTest, UnloadingRemembersAVisibleWindowForTheNextConnection) {
    Load(kConnectAfterStartup);
    EXPECT_FALSE(ToolWindow().Visible());
    ASSERT_TRUE(Button());
    ASSERT_TRUE(Button()->Click().ok());
    EXPECT_TRUE(ToolWindow().Visible());
    Unload();
    EXPECT_FALSE(Button()) << "the button goes with the add-in";
    EXPECT_EQ(vbe_->Windows().Count(), 0) << "and so does the tool window";
    EXPECT_EQ(platform::GetSetting("Tressel", "CueScope", "DisplayOnConnect"), "1");

    Load(kConnectAfterStartup);
    EXPECT_TRUE(ToolWindow().Visible());
    ToolWindow().SetVisible(false);
    Unload();
    EXPECT_EQ(platform::GetSetting("Tressel", "CueScope", "DisplayOnConnect"), "0");
    Load(kConnectAfterStartup);
    EXPECT_FALSE(ToolWindow().Visible());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AddinTest, TheButtonGoesBeforeTheLastControlWithItsFaceLeftOnTheClipboard) {
    int32_t before = Standard().Controls().Count();
    // Hidden beforehand, to show that loading the add-in makes the toolbar visible again.
    Standard().SetVisible(false);
    Load(kConnectAfterStartup);
    EXPECT_TRUE(Standard().Visible());
    ASSERT_EQ(Standard().Controls().Count(), before + 1);
    // The new button takes the position the last control had and pushes that one back. With 5
    // controls before, the button is number 5 and the old last one number 6.
    EXPECT_EQ(Must(Standard().Controls().Item(before)), Button());

    host::ComPtr<runtime::Picture> face = *LoadResPicture(kResButtonFace);
    ASSERT_TRUE(runtime::Clipboard::GetData());
    platform::HBITMAP onClipboard = runtime::Clipboard::GetData()->Bitmap();
    const uint32_t* expected = platform::BitmapPixels(face->Bitmap());
    const uint32_t* pasted = platform::BitmapPixels(onClipboard);
    ASSERT_EQ(Button()->FaceImage().pixels.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pasted[i], expected[i]) << "clipboard pixel " << i;
        // The button's face is compared by its low 24 bits only, leaving the top byte out, whereas
        // the clipboard picture must match in all 32 bits.
        ASSERT_EQ(Button()->FaceImage().pixels[i] & 0xFFFFFF, expected[i] & 0xFFFFFF)
            << "face pixel " << i;
    }
    EXPECT_EQ(ToolWindow().Caption(), u"CueScope");
}

TEST_F(AddinTest, AtStartUpTheButtonComesWhenStartUpCompletes) {
    Load(kConnectStartup);
    // The tool window already exists at this point, though not visible; only the button waits for
    // OnStartupComplete.
    EXPECT_EQ(vbe_->Windows().Count(), 1);
    EXPECT_FALSE(Button());
    host::Variant custom;
    addin_->OnStartupComplete(&custom);
    EXPECT_TRUE(Button());
    EXPECT_FALSE(ToolWindow().Visible());
}

TEST_F(AddinTest, ExternalConnectionLeavesTheWindowToAConnectedPreferredOwner) {
    ide::AddIn* preferred = Must(vbe_->Addins().Add(u"RazOzoda.Connect", u"Preferred"));
    // Connected before the add-in loads, since the add-in decides about its window while it is
    // connecting.
    preferred->SetConnect(true);
    Load(kConnectExternal);
    EXPECT_EQ(vbe_->Windows().Count(), 0);
    EXPECT_FALSE(Button());
    // An ASSERT, because the next lines read boxes_[0].
    ASSERT_FALSE(boxes_.empty()) << "Show has no window to show";
    EXPECT_EQ(boxes_[0].text, u"Object variable or With block variable not set");
    EXPECT_EQ(boxes_[0].caption, u"");
    EXPECT_EQ(boxes_[0].flags, platform::MB_OK);
}

TEST_F(AddinTest, ExternalConnectionShowsTheWindowAtOnce) {
    Load(kConnectExternal);
    ASSERT_EQ(vbe_->Windows().Count(), 1);
    EXPECT_TRUE(ToolWindow().Visible());
    EXPECT_FALSE(Button());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AddinTest, AltAndALetterGoToTheEnvironmentsMenus) {
    LoadWithFormOpen();
    ToolWindow().SetVisible(true);
    // Of these four keys only the first counts: Alt with Shift, Alt with a digit and Ctrl with a
    // letter must not reach the menus.
    Surface().PressKey('F', runtime::vbAltMask);
    Surface().PressKey('F', runtime::vbAltMask | runtime::vbShiftMask);
    Surface().PressKey('5', runtime::vbAltMask);
    Surface().PressKey('E', runtime::vbCtrlMask);
    platform::PumpWaitingMessages();
    EXPECT_EQ(vbe_->MenuKeys(), std::vector<uint32_t>{'F'});

    // With the single-document display model even Alt and a letter is not passed on, so the record
    // still holds just the earlier F.
    vbe_->SetDisplayModel(ide::kDisplayModelSingleDocument);
    Surface().PressKey('V', runtime::vbAltMask);
    platform::PumpWaitingMessages();
    EXPECT_EQ(vbe_->MenuKeys(), std::vector<uint32_t>{'F'});
}

TEST_F(AddinTest, TheComboAndListFillTheWindow) {
    Load(kConnectAfterStartup);
    ToolWindow().SetSize(3000, 2400);
    // The margin is read from the list's left edge, so the test does not depend on its size; it is
    // taken off once on each side.
    int32_t margin = List().Left();
    EXPECT_EQ(Combo().Width(), 3000 - 2 * margin);
    EXPECT_EQ(List().Width(), 3000 - 2 * margin);
    EXPECT_EQ(List().Height(), 2400 - Combo().Height());
}

TEST_F(AddinTest, RemovingAProjectRefreshesTheListOnlyWhileTheWindowIsVisible) {
    auto second = Must(vbe_->VBProjects().Add(u"Project2"));
    LoadWithFormOpen();
    Select(*command1_);
    ASSERT_TRUE(vbe_->VBProjects().Remove(*second).ok());
    EXPECT_EQ(List().ListCount(), 2) << "hidden window: nothing rebuilt";
    ToolWindow().SetVisible(true);
    auto third = Must(vbe_->VBProjects().Add(u"Project3"));
    ASSERT_TRUE(vbe_->VBProjects().Remove(*third).ok());
    // Rebuilt for the current control of the component still selected.
    EXPECT_EQ(Items(List()), (Names{u"GotFocus", u"Click"}));
    // Project1 holds Form1, the source of the entries shown, so the list has to be emptied and not
    // left with procedures that are gone.
    ASSERT_TRUE(vbe_->VBProjects().Remove(*project_).ok());
    EXPECT_EQ(List().ListCount(), 0) << "no project left";
}

host::conformance::ComponentCase ConnectCase() {
    host::conformance::ComponentCase c;
    c.name = "Connect";
    c.library = "lib/CueScope.dll";
    c.progId = u"CueScope.Connect";
    c.clsid = host::Guid("{a0a39342-03f5-4dfd-8485-cc951d1918bc}");
    // Early-bound clients call members by these numbers, not by name, so changing a number breaks
    // them even when the name stays.
    c.members = {{u"NonModalApp", 0x40030000},    {u"PrjHandler", 0x40030001},
                 {u"CmpHandler", 0x40030002},     {u"CtlHandler", 0x40030003},
                 {u"MenuHandler", 0x40030004},    {u"Show", 0x60030005},
                 {u"AddToCommandBar", 0x60030006}};
    return c;
}

host::conformance::ComponentCase DocumentCase() {
    host::conformance::ComponentCase c;
    c.name = "docListEvents";
    c.library = "lib/CueScope.dll";
    c.progId = u"CueScope.docListEvents";
    c.clsid = host::Guid("{2060ae90-9aaa-4ed0-9289-9b7cb9f45268}");
    // The numbers have gaps, for example from 0x60030002 to 0x60030007, so they cannot be derived
    // from the order of the list.
    c.members = {{u"RefreshControls", 0x60030000},   {u"ClearControls", 0x60030001},
                 {u"SetCombo", 0x60030002},          {u"EnableTimer", 0x60030007},
                 {u"DisableTimer", 0x60030008},      {u"RefreshList", 0x6003000A},
                 {u"RefreshFormEvents", 0x6003000B}, {u"ControlRemoved", 0x6003000C},
                 {u"ControlAdded", 0x6003000D},      {u"GetNameAndIndex", 0x6003000F}};
    c.keepsNoProperties = true;
    return c;
}

using host::conformance::Conformance;
INSTANTIATE_TEST_SUITE_P(CueScope, Conformance, ::testing::Values(ConnectCase(), DocumentCase()),
                         host::conformance::CaseName);

}  // namespace
}  // namespace cuescope
