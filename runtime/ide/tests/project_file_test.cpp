// Opening projects from their files: a project written in the classic tools'
// style, single component files, damaged project and component files, and
// names that lead to something other than a file to read.
#include "runtime/ide/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Opens projects with ide::OpenProject and checks both what is built and what is refused. The
// ClassicProject fixture opens Ledger.vbp anew for each of its tests, which then read the
// components, controls, property values and code lines. The two parameterised suites write their
// own inputs below the platform root, open them, compare error code and message, and check that
// the environment holds no project afterwards.
const std::string kClassic = std::string(IDE_PROJECTS_DIR) + "/classic";

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// Puts name, array index and container into one string, so that a single comparison covers all
// three: element 0 of optKonto inside Frame2 gives "optKonto(0) in Frame2". A negative index means
// the control is in no array, and a control without a container gets no suffix.
std::string Describe(const ide::VBControl& control) {
    std::string text = Utf8(control.Name());
    if (control.Index() >= 0) text += "(" + std::to_string(control.Index()) + ")";
    if (control.Container()) text += " in " + Utf8(control.Container()->Name());
    return text;
}

// The collection counts from 1, so the loop includes Count(). The component must have a designer;
// a standard module has none and cannot be passed here.
std::vector<std::string> Controls(ide::VBComponent& component) {
    std::vector<std::string> list;
    ide::VBControls& controls = component.Designer()->VBControls();
    for (int32_t i = 1; i <= controls.Count(); ++i) list.push_back(Describe(**controls.Item(i)));
    return list;
}

const ide::PropertyValue& Value(ide::VBComponent& component, std::u16string_view control,
                                std::u16string_view property) {
    auto found = component.Designer()->VBControls().Item(control);
    // The ASSERT macros need a function that returns void, so this one can only record a failure.
    // Callers must pass names that exist.
    EXPECT_TRUE(found.ok()) << Utf8(control);
    return (*(*found)->Properties().Item(property))->Value();
}

class ClassicProject : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = ide::OpenProject(vbe_, kClassic + "/Ledger.vbp");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use project_
        // without checking it.
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        project_ = *opened;
    }
    ide::VBComponent& Component(std::u16string_view name) {
        // The first star unwraps the result and the second the pointer inside it, so the name must
        // be one the project has.
        return **project_->VBComponents().Item(name);
    }

    // Declared before project_ so that it is destroyed after it: the project is let go while its
    // environment still exists.
    ide::Vbe vbe_{{}};
    std::shared_ptr<ide::VBProject> project_;
};

TEST_F(ClassicProject, ListsTheComponentsInFileOrderWithTheirTypes) {
    EXPECT_EQ(project_->Name(), u"Ledger");
    // Opening a project also makes it the active one.
    EXPECT_EQ(vbe_.ActiveVBProject(), project_.get());
    std::vector<std::pair<std::string, ide::ComponentType>> components;
    for (int32_t i = 1; i <= project_->VBComponents().Count(); ++i) {
        auto c = *project_->VBComponents().Item(i);
        components.emplace_back(Utf8(c->Name()), c->Type());
    }
    using T = ide::ComponentType;
    EXPECT_EQ(components, (std::vector<std::pair<std::string, T>>{{"frmMain", T::VBForm},
                                                                  {"frmAbout", T::VBForm},
                                                                  {"Helpers", T::StdModule},
                                                                  {"CAccount", T::ClassModule},
                                                                  {"Gauge", T::UserControl}}));
    // A standard module has no visual part, so its designer is null rather than an empty one.
    EXPECT_EQ(Component(u"Helpers").Designer(), nullptr);
    EXPECT_EQ(platform::FileNamePart(Component(u"frmAbout").FileName()), "frmAbout.frm");
}

TEST_F(ClassicProject, ControlsArraysNestedContainersAndMenusBecomeTheDesignersControls) {
    // Contents follow their container depth first: Frame1, then Frame2 and its two options, then
    // chkStorno back in Frame1. Text10 must stay a control of its own beside the array Text1(0) to
    // Text1(2). Menu items have the menu above them as their container.
    EXPECT_EQ(
        Controls(Component(u"frmMain")),
        (std::vector<std::string>{"Command1", "Text1(0)", "Text1(1)", "Text1(2)", "Text10",
                                  "Frame1", "Frame2 in Frame1", "optKonto(0) in Frame2",
                                  "optKonto(1) in Frame2", "chkStorno in Frame1", "grdBuchungen",
                                  "lblBetrag", "mnuDatei", "mnuDateiOeffnen in mnuDatei",
                                  "mnuDateiSep in mnuDatei", "mnuDateiEnde in mnuDatei"}));
    EXPECT_EQ(Controls(Component(u"frmAbout")),
              (std::vector<std::string>{"picLogo", "imgStempel in picLogo", "cmdOK"}));
    EXPECT_EQ(Controls(Component(u"Gauge")), std::vector<std::string>{"shpBar"});
}

TEST_F(ClassicProject, PropertiesKeepTheirKindsAndWindows1252Text) {
    ide::VBComponent& form = Component(u"frmMain");
    EXPECT_EQ(std::get<std::u16string>(Value(form, u"Command1", u"Caption")), u"&Buchen");
    EXPECT_EQ(std::get<int32_t>(Value(form, u"Command1", u"TabIndex")), 4);
    // A true Boolean is held as the number -1, in the same int32_t alternative as other whole
    // numbers.
    EXPECT_EQ(std::get<int32_t>(Value(form, u"Command1", u"Default")), -1);
    EXPECT_EQ(std::get<std::u16string>(Value(form, u"mnuDateiOeffnen", u"Caption")), u"Ö&ffnen...");
    // A reference into the form's binary companion file stays as the text that was written; the
    // data behind it is not put in its place.
    EXPECT_EQ(std::get<std::u16string>(Value(form, u"Text10", u"Text")), u"$\"frmMain.frx\":0442");
    // The value is held signed, so the constant needs the cast: 0x80000005 becomes -2147483643.
    EXPECT_EQ(std::get<int32_t>(Value(form, u"grdBuchungen", u"BackColor")),
              static_cast<int32_t>(0x80000005));
    auto grid = *form.Designer()->VBControls().Item(u"grdBuchungen");
    EXPECT_EQ(grid->ProgId(), u"GridLite.Grid");
    EXPECT_EQ(grid->Properties().Item(u"Font").error().code, 9);  // blocks are left out
    // Taken by position because three controls share the name Text1; number 2 is Text1(0), right
    // after Command1. The euro sign tells Windows-1252 from Latin-1, which has no such character.
    auto text = *form.Designer()->VBControls().Item(2);
    EXPECT_EQ(std::get<std::u16string>((*text->Properties().Item(u"Text"))->Value()), u"0,00 €");
}

TEST_F(ClassicProject, CodeSectionsBecomeTheCodeModulesLines) {
    ide::CodeModule& form = Component(u"frmMain").CodeModule();
    // Line numbers start at 1. The designer block and the attributes stand before the code in the
    // file, so this line shows that they are not counted as code.
    EXPECT_EQ(*form.Lines(1, 1), u"Option Explicit");
    EXPECT_EQ(form.AllLines().back(), u"End Sub");
    // Find takes the range to search in position and writes the place of the match back into it,
    // which is why startLine can be used below.
    ide::CodePosition position{1, 1, form.CountOfLines(), 1};
    ASSERT_TRUE(*form.Find(u"Sub Command1_", position));
    EXPECT_EQ(*form.ProcOfLine(position.startLine), u"Command1_Click");
    EXPECT_EQ(*form.Lines(position.startLine + 1, 1), u"    mSumme = mSumme + CCur(Text1(0).Text)");

    EXPECT_EQ(*Component(u"Helpers").CodeModule().Lines(1, 1), u"Option Explicit");
    ide::CodeModule& account = Component(u"CAccount").CodeModule();
    EXPECT_EQ(*account.Lines(1, 1), u"Option Explicit");
    // Starts as Proc so that finding Get below proves that ProcOfLine wrote the kind.
    ide::ProcKind kind = ide::ProcKind::Proc;
    EXPECT_EQ(*account.ProcOfLine(6, &kind), u"Saldo");
    EXPECT_EQ(kind, ide::ProcKind::Get);
}

TEST(OpenProject, OneComponentFileIsAProjectOfItsOwn) {
    ide::Vbe vbe{{}};
    auto form = ide::OpenProject(vbe, kClassic + "/Forms/frmAbout.frm");
    ASSERT_TRUE(form.ok()) << form.error().message;
    // A component file names no project, so the one made around it gets the name Project1.
    EXPECT_EQ((*form)->Name(), u"Project1");
    ASSERT_EQ((*form)->VBComponents().Count(), 1);
    EXPECT_EQ((*(*form)->VBComponents().Item(1))->Type(), ide::ComponentType::VBForm);

    auto module = ide::OpenProject(vbe, kClassic + "/Helpers.bas");
    ASSERT_TRUE(module.ok()) << module.error().message;
    EXPECT_EQ((*(*module)->VBComponents().Item(1))->Name(), u"Helpers");
    // The second call adds a project beside the first instead of replacing it.
    EXPECT_EQ(vbe.VBProjects().Count(), 2);
}

// A damaged input: the files to write (name, text with \n for CR LF), the
// file to open, and the error expected.
struct DamagedCase {
    const char* name;
    // Each case must bring the files it relies on, since the folder is shared by the cases and is
    // not emptied between them.
    std::vector<std::pair<std::string, std::string>> files;
    std::string open;
    long code;
    std::string where;  // "file:line:" the message starts with (after the folder)
    // Lets GoogleTest print the case by its name when a test fails, instead of by the bytes of the
    // structure.
    friend void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }
};

// A small form without damage, so that a case using it fails for another reason.
// TwoComponentsOfOneName writes it to both A.frm and B.frm, which gives two components called A
// and the error at the second Form line.
const std::string kForm =
    "VERSION 5.00\nBegin VB.Form A\n   Caption = \"A\"\nEnd\nAttribute VB_Name = \"A\"\n";

class DamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTest, GivesAnErrorNamingTheFileAndLineAndAddsNothing) {
    const std::string folder = platform::PlatformRoot() + "/damaged";
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : GetParam().files) {
        std::string bytes;
        // Turns "\n" into CR LF by hand; binary mode below keeps the stream from changing the
        // bytes again.
        for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // OpenProject reads it.
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    ide::Vbe vbe{{}};
    auto opened = ide::OpenProject(vbe, folder + "/" + GetParam().open);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, GetParam().code) << opened.error().message;
    EXPECT_EQ(opened.error().message.rfind(folder + "/" + GetParam().where, 0), 0u)
        << opened.error().message;
    // Holds even when part of the project was readable: in ClassHeaderWithoutEnd the form A.frm is
    // sound and the class after it is not.
    EXPECT_EQ(vbe.VBProjects().Count(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Inputs, DamagedTest, ::testing::Values(
    DamagedCase{"ProjectLineWithoutValue", {{"P.vbp", "Type=Exe\nthis is not a setting\n"}},
                "P.vbp", 321, "P.vbp:2:"},
    DamagedCase{"ModuleWithoutItsFile", {{"P.vbp", "Module=Helpers\n"}}, "P.vbp", 321, "P.vbp:1:"},
    DamagedCase{"UnquotedProjectName", {{"P.vbp", "Name=Ledger\n"}}, "P.vbp", 321, "P.vbp:1:"},
    DamagedCase{"MissingForm", {{"P.vbp", "Type=Exe\nForm=Nope.frm\n"}}, "P.vbp", 53, "P.vbp:2:"},
    DamagedCase{"FormWithoutEnd",
                {{"P.vbp", "Form=A.frm\n"},
                 {"A.frm", "VERSION 5.00\nBegin VB.Form A\n   Begin VB.CommandButton C\n   End\n"}},
                "P.vbp", 321, "A.frm:2:"},
    DamagedCase{"FormPropertyWithoutValue",
                {{"P.vbp", "Form=A.frm\n"}, {"A.frm", "VERSION 5.00\nBegin VB.Form A\n   Caption =\nEnd\n"}},
                "P.vbp", 321, "A.frm:3:"},
    DamagedCase{"FormOfNoDesignerClass",
                {{"A.frm", "VERSION 5.00\nBegin VB.CommandButton A\nEnd\n"}}, "A.frm", 321, "A.frm:2:"},
    DamagedCase{"ClassHeaderWithoutEnd",
                {{"P.vbp", "Form=A.frm\nClass=C; C.cls\n"}, {"A.frm", kForm},
                 {"C.cls", "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nAttribute VB_Name = \"C\"\n"}},
                "P.vbp", 321, "C.cls:4:"},
    DamagedCase{"ModuleWithoutName",
                {{"P.vbp", "Module=M; M.bas\n"}, {"M.bas", "Option Explicit\n"}}, "P.vbp", 321, "M.bas:1:"},
    DamagedCase{"TwoComponentsOfOneName",
                {{"P.vbp", "Form=A.frm\nForm=B.frm\n"}, {"A.frm", kForm}, {"B.frm", kForm}},
                "P.vbp", 321, "P.vbp:2:"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A component name that leads to something other than a component file:
// "X.frm" as `make` leaves it, listed by a project and opened on its own.
struct NotAFileCase {
    // Serves as the test's suffix and as its folder, so it must keep to letters, digits and
    // underscores, which GoogleTest accepts.
    const char* name;
    // A plain function pointer suffices because the lambdas below capture nothing.
    void (*make)(const std::string& path);
    std::string reason;  // what the message ends with
    friend void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.name; }
};

class NotAFileTest : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFileTest, IsRefusedWithoutWaitingOrReadingIt) {
    const std::string folder = platform::PlatformRoot() + "/not-a-file/" + GetParam().name;
    // Clears what an earlier run left, since creating a symbolic link or a FIFO fails when the
    // name is taken. For a link, remove_all deletes the link and not its target.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/P.vbp", std::ios::binary) << "Type=Exe\r\nForm=X.frm\r\n";
    GetParam().make(folder + "/X.frm");

    ide::Vbe vbe{{}};
    const std::string problem =
        "Path/File access error: cannot read " + folder + "/X.frm: " + GetParam().reason;
    // The same reason is expected on both ways in. Through the project the message begins with the
    // line that lists the form, the second of P.vbp; opened directly, there is no such line and so
    // no prefix.
    for (const auto& [open, message] :
         {std::pair{"P.vbp", folder + "/P.vbp:2: " + problem}, std::pair{"X.frm", problem}}) {
        auto opened = ide::OpenProject(vbe, folder + "/" + open);
        ASSERT_FALSE(opened.ok()) << open;
        EXPECT_EQ(opened.error().code, 75);
        EXPECT_EQ(opened.error().message, message);
    }
    EXPECT_EQ(vbe.VBProjects().Count(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, NotAFileTest, ::testing::Values(
    NotAFileCase{"DeviceWithoutEnd",
                 [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
                 "not a regular file"},
    NotAFileCase{"FifoWithoutWriter",
                 [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                 "not a regular file"},
    NotAFileCase{"Folder",
                 [](const std::string& path) { std::filesystem::create_directory(path); },
                 "not a regular file"},
    // Sparse: the size is there without the disk space.
    NotAFileCase{"LargerThanTheLimit",
                 [](const std::string& path) {
                     // Begins with a sound form, so that the size is the only ground for refusing
                     // the file.
                     std::ofstream(path, std::ios::binary) << kForm;
                     // One byte over the limit is the smallest size that counts as larger than it.
                     std::filesystem::resize_file(path, ide::kMostFileBytes + 1);
                 },
                 "larger than " + std::to_string(ide::kMostFileBytes) + " bytes"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
