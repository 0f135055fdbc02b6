// Form files: files in the classic tools' style read into the right tree,
// the round trip, the writer's layout and refusals, and a table of damaged
// files that each give error 321 naming the file and line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/form_file.h"

namespace {

using runtime::FormFile;
using runtime::FormNode;
using runtime::FormProperty;
using runtime::FormValue;
using Kind = FormValue::Kind;

// Checks both directions of the form file code: text is parsed into a tree of nodes, properties
// and code lines, and a tree is formatted back to bytes or written to disk. Sample files cover
// reading and the round trip, while trees built by hand cover the exact layout and the values the
// writer refuses. The error number tells the kinds of failure apart: 321 for damaged text, 380 for
// a value that cannot be written, and 53 or 75 for trouble with the file itself. Written files go
// below the platform root, so the samples are not touched.
std::string SamplePath(const std::string& name) {
    return std::string(RUNTIME_FORMS_DIR) + "/" + name;
}

FormFile MustRead(const std::string& path) {
    auto file = FormFile::Read(path);
    // Functions that return a value cannot use the ASSERT macros, so a failed read is recorded
    // here and an empty file is returned; the caller goes on to its own checks.
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : platform::Utf16ToUtf8(file.error().description));
    return file.ok() ? std::move(*file) : FormFile{};
}

const FormNode& Child(const FormNode& node, size_t i) {
    EXPECT_LT(i, node.children.size());
    // The checked access throws on a missing child, which ends the test with a failure instead of
    // reading past the vector.
    return node.children.at(i);
}

TEST(FormFileTest, ReadsAFileWrittenByTheClassicTools) {
    FormFile file = MustRead(SamplePath("about.frm"));
    EXPECT_EQ(file.version, u"5.00");
    const FormNode& form = file.root;
    EXPECT_EQ(form.progId, u"VB.Form");
    EXPECT_EQ(form.name, u"frmAbout");
    // The lower-case name is deliberate: lookup ignores case.
    EXPECT_EQ(form.Find(u"caption")->value, FormValue::OfText(u"About Lumidex"));
    EXPECT_EQ(form.Find(u"BorderStyle")->value.AsInteger(), 3) << "the comment is not the value";
    const FormProperty* font = form.FindBlock(u"Font");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->items.size(), 7u);
    EXPECT_EQ(font->items[1].value.AsDouble(), 8.25);
    EXPECT_EQ(form.Find(u"Font"), nullptr) << "a block is not a plain property";
    ASSERT_EQ(form.children.size(), 4u);
    const FormNode& ok = Child(form, 0);
    EXPECT_EQ(ok.progId, u"VB.CommandButton");
    // True is stored as -1 in these files.
    EXPECT_EQ(ok.Find(u"Default")->value.AsInteger(), -1);
    // An Index of -1 stands for a control without an Index property, that is, one outside a
    // control array. The line number is the one in the source file, which later messages refer to.
    EXPECT_EQ(ok.Index(), -1);
    EXPECT_EQ(ok.line, 25);
    const FormNode& copyright = Child(form, 2);
    EXPECT_EQ(copyright.Find(u"Caption")->value.text,
              u"\u00a9 2026 The Lumidex authors \u2014 \"all\" rights reserved")
        << "Windows-1252 decoded, doubled quotes undone";
    EXPECT_EQ(copyright.Find(u"ForeColor")->value, FormValue::OfHex(0x800000));
    EXPECT_EQ(Child(form, 3).FindBlock(u"Font")->items[3].value.AsInteger(), 700);
    const FormProperty* picture = Child(form, 1).Find(u"Picture");
    EXPECT_EQ(picture->value.kind, Kind::Reference);
    // The reference is kept as written, with its quotes and offset, and the picture itself is not
    // loaded. The reader reports this as a warning, so the file still counts as read.
    EXPECT_EQ(picture->value.text, u"\"frmAbout.frx\":0000");
    ASSERT_EQ(file.warnings.size(), 1u);
    EXPECT_NE(file.warnings[0].find("about.frm:41: the property Picture of picIcon"),
              std::string::npos)
        << file.warnings[0];
    ASSERT_EQ(file.attributes.size(), 5u);
    EXPECT_EQ(file.attributes[0].name, u"VB_Name");
    EXPECT_EQ(file.attributes[0].value, FormValue::OfText(u"frmAbout"));
    // A bare word stays a word; it is not turned into a truth value or a quoted text.
    EXPECT_EQ(file.attributes[1].value, FormValue::OfWord(u"False"));
    EXPECT_EQ(file.code,
              (std::vector<std::u16string>{u"Option Explicit", u"", u"Private Sub cmdOK_Click()",
                                           u"    Unload Me", u"End Sub"}));
}

TEST(FormFileTest, ReadsAFileEditedByHandWithTabsCommentsAndLineFeeds) {
    FormFile file = MustRead(SamplePath("options.frm"));
    const FormNode& form = file.root;
    EXPECT_EQ(form.Find(u"ClientWidth")->value.AsInteger(), 4500);
    EXPECT_EQ(form.Find(u"BackColor")->value, FormValue::OfHex(0x8000000F));
    ASSERT_EQ(form.children.size(), 6u);
    const FormNode& frame = Child(form, 0);
    ASSERT_EQ(frame.children.size(), 2u) << "the comment line is not a control";
    EXPECT_EQ(Child(frame, 0).name, u"optStyle");
    // Elements of a control array share one name, so their Index is what tells them apart.
    EXPECT_EQ(Child(frame, 0).Index(), 0);
    EXPECT_EQ(Child(frame, 1).Index(), 1);
    EXPECT_EQ(Child(frame, 1).Find(u"Caption")->value.text, u"&Raised");
    const FormNode& menu = Child(form, 5);
    EXPECT_EQ(menu.progId, u"VB.Menu");
    // A menu's entries are its children, nested in the same way as controls in a frame.
    ASSERT_EQ(menu.children.size(), 1u);
    EXPECT_EQ(Child(menu, 0).Find(u"Caption")->value.text, u"E&xit");
    EXPECT_TRUE(file.warnings.empty());
    EXPECT_TRUE(file.code.empty());
}

TEST(FormFileTest, KeepsWhatItDoesNotKnowOfAControlOfAnotherLibrary) {
    FormFile file = MustRead(SamplePath("catalog.frm"));
    ASSERT_EQ(file.objects.size(), 1u);
    // The Object line is kept as raw text, quotes included, so that it can be written back
    // unchanged.
    EXPECT_EQ(file.objects[0],
              u"\"{5B1E3C4D-7A2F-4E1B-9C3D-2F4A6B8C0D1E}#1.0#0\"; \"GRIDLIB.OCX\"");
    const FormNode& grid = Child(file.root, 0);
    EXPECT_EQ(grid.progId, u"GridLib.DataGrid");
    EXPECT_EQ(grid.Find(u"_Version")->value.AsInteger(), 393216);
    const FormProperty* columns = grid.FindBlock(u"Columns");
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->guid, u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    ASSERT_EQ(columns->items.size(), 2u);
    // Blocks nest: the second column is itself a block within Columns, and its own second item is
    // read one level deeper.
    EXPECT_TRUE(columns->items[1].block);
    EXPECT_EQ(columns->items[1].items[1].value.text, u"Price");
    EXPECT_EQ(grid.Find(u"Notes")->value.text, u"$\"frmCatalog.frx\":0000");
    // A reference into the binary file gives one warning per property, here three, in the order of
    // the file.
    ASSERT_EQ(file.warnings.size(), 3u) << "Notes, ItemData and List";
    EXPECT_NE(file.warnings[0].find(":32: the property Notes of grdItems"), std::string::npos);
    EXPECT_EQ(file.code.back(), u"End Sub");
    EXPECT_EQ(file.code[3], u"\tlstItems.Refresh") << "code lines are kept as they stand";
}

class RoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTripTest, WritingAndReadingAgainGivesTheSameTree) {
    FormFile first = MustRead(SamplePath(GetParam()));
    // Three things are compared: the trees, the number of warnings and the bytes of a second
    // formatting. The last one would reveal a difference that comparing trees does not cover.
    auto bytes = first.Format();
    ASSERT_TRUE(bytes.ok()) << platform::Utf16ToUtf8(bytes.error().description);
    std::string path = platform::PlatformRoot() + "/" + GetParam();
    ASSERT_TRUE(first.Write(path).ok());
    FormFile second = MustRead(path);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.warnings.size(), first.warnings.size());
    auto again = second.Format();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *bytes) << "writing is stable";
    // Looks at the first line end: VERSION 5.00 has 12 characters, so the CR is at 12 and the LF
    // at 13.
    EXPECT_EQ(bytes->find("\n"), bytes->find("\r\n") + 1) << "CR LF line ends";
}

INSTANTIATE_TEST_SUITE_P(Samples, RoundTripTest,
                         ::testing::Values("about.frm", "options.frm", "catalog.frm"));

TEST(FormFileTest, WritesTheLayoutOfTheClassicTools) {
    FormFile file;
    file.root = FormNode{u"VB.Form", u"Form1", {}, {}, 0};
    file.root.Set(u"Caption", FormValue::OfText(u"Say \"hi\" \u00e9"));
    file.root.Set(u"StartUpPosition", FormValue::OfInteger(3));
    FormProperty font;
    font.name = u"Font";
    font.block = true;
    // The block has items instead of a value of its own; the block flag is what makes the writer
    // use BeginProperty and EndProperty.
    font.items.push_back(FormProperty{u"Size", FormValue::OfNumber(u"8.25"), false, {}, {}, 0});
    file.root.properties.push_back(font);
    FormNode button{u"VB.CommandButton", u"Command1", {}, {}, 0};
    button.Set(u"BackColor", FormValue::OfHex(0x8000000F));
    button.Set(u"Index", FormValue::OfInteger(0));
    file.root.children.push_back(button);
    file.attributes.push_back({u"VB_Name", FormValue::OfText(u"Form1")});
    file.code = {u"Option Explicit"};
    auto bytes = file.Format();
    ASSERT_TRUE(bytes.ok());
    // Each level indents by 3 blanks and a property name is padded to 16 columns before the equals
    // sign, so Caption gets 9 blanks. Begin and BeginProperty lines end in a blank. Quotes in a
    // text are doubled, and the accented e becomes the single Windows-1252 byte E9. Attribute
    // lines are not padded.
    EXPECT_EQ(*bytes,
              "VERSION 5.00\r\n"
              "Begin VB.Form Form1 \r\n"
              "   Caption         =   \"Say \"\"hi\"\" \xe9\"\r\n"
              "   StartUpPosition =   3\r\n"
              "   BeginProperty Font \r\n"
              "      Size            =   8.25\r\n"
              "   EndProperty\r\n"
              "   Begin VB.CommandButton Command1 \r\n"
              "      BackColor       =   &H8000000F&\r\n"
              "      Index           =   0\r\n"
              "   End\r\n"
              "End\r\n"
              "Attribute VB_Name = \"Form1\"\r\n"
              "Option Explicit\r\n");
}

struct Refusal {
    const char* label;
    std::u16string property;
    FormValue value;
    std::u16string controlName;
    std::string fragment;
};

// Without this, googletest would print a failing case as raw bytes instead of its label.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.label;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, RefusesWhatWouldNotReadBackAndLeavesTheOldFile) {
    const Refusal& c = GetParam();
    FormFile file;
    file.root = FormNode{u"VB.Form", u"Form1", {}, {}, 0};
    FormNode control{u"VB.TextBox", c.controlName, {}, {}, 0};
    control.Set(c.property, c.value);
    file.root.children.push_back(control);
    std::string path = platform::PlatformRoot() + "/refused.frm";
    // An old file is put in place first, so that the last check can show the refusal came before
    // anything was replaced.
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old").ok());
    auto written = file.Write(path);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().number, 380);
    std::string text = platform::Utf16ToUtf8(written.error().description);
    // The message must name the property and its control, or the bad control name, so that the
    // user can find the value in a large form.
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
    EXPECT_EQ(*platform::ReadWholeFile(path), "old");
}

// Each value would be lost or changed by a write and a read. A line break would split the property
// over two lines, the word 12 would come back as a number, and the Chinese character has no byte
// in Windows-1252. The name 1st is refused because it starts with a digit.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusalTest,
    ::testing::Values(Refusal{"LineBreak", u"Text", FormValue::OfText(u"a\r\nb"), u"Text1",
                              "Text of Text1 (a line break)"},
                      Refusal{"OutsideCodePage", u"Text", FormValue::OfText(u"\u4e2d"), u"Text1",
                              "Text of Text1 (a character outside"},
                      Refusal{"WordReadsAsNumber", u"Tag", FormValue::OfWord(u"12"), u"Text1",
                              "Tag of Text1 (the value \"12\")"},
                      Refusal{"EmptyWord", u"Tag", FormValue::OfWord(u""), u"Text1",
                              "Tag of Text1"},
                      Refusal{"NumberThatIsNot", u"Left", FormValue::OfNumber(u"12abc"), u"Text1",
                              "Left of Text1"},
                      Refusal{"PropertyNameWithBlank", u"Back Color", FormValue::OfInteger(1),
                              u"Text1", "Back Color of Text1"},
                      Refusal{"ControlName", u"Left", FormValue::OfInteger(1), u"1st", "\"1st\""}),
    [](const auto& info) { return std::string(info.param.label); });

struct Damage {
    const char* label;
    std::string bytes;
    // The line expected in the message, counted from 1. For something left open it is the line
    // that opened it and not the end of the file: FormNotClosed expects 2, where its Begin stands.
    // For a duplicate it is the second occurrence, and the text names the first.
    int line;
    std::string fragment;
};

void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.label;
}

class DamagedFileTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFileTest, NamesTheFileAndLine) {
    const Damage& c = GetParam();
    // The name is used for messages alone here, since the bytes are passed in; no such file has to
    // exist.
    auto file = FormFile::Parse(c.bytes, "broken.frm");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().number, 321);
    std::string text = platform::Utf16ToUtf8(file.error().description);
    std::string where = "broken.frm:" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file and line.
    EXPECT_EQ(text.rfind(where, 0), 0u) << text;
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
}

std::string Deep(int levels) {
    std::string s = "VERSION 5.00\nBegin VB.Form F\n";
    for (int i = 0; i < levels; ++i) s += "Begin VB.Frame F" + std::to_string(i) + "\n";
    return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, DamagedFileTest, ::testing::Values(
    Damage{"Empty", "", 1, "empty"},
    Damage{"BlankOnly", "\r\n  \r\n", 1, "empty"},
    Damage{"NoVersion", "Begin VB.Form F\nEnd\n", 1, "VERSION"},
    Damage{"Binary", std::string("\x00\xff\xfe\x01 junk", 9), 1, "VERSION"},
    Damage{"NoBegin", "VERSION 5.00\n", 2, "no Begin"},
    Damage{"JunkBeforeBegin", "VERSION 5.00\nHello\nBegin VB.Form F\nEnd\n", 2, "Object line or Begin"},
    Damage{"ObjectWithoutValue", "VERSION 5.00\nObject =  \nBegin VB.Form F\nEnd\n", 2, "Object line has no value"},
    Damage{"FormNotClosed", "VERSION 5.00\nBegin VB.Form F\n Caption = \"x\"\n", 2, "Begin VB.Form F has no End"},
    Damage{"ControlNotClosed", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Frame Fr\n  Begin VB.Label L\n  End\n End\n", 2, "has no End"},
    Damage{"BeginWithoutName", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label\n End\nEnd\n", 3, "needs a name"},
    Damage{"BeginWithBadClass", "VERSION 5.00\nBegin VB.Form F\n Begin 12 L\n End\nEnd\n", 3, "class name"},
    Damage{"BeginWithExtraText", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L M\n End\nEnd\n", 3, "unexpected text"},
    Damage{"NoValue", "VERSION 5.00\nBegin VB.Form F\n Caption =\nEnd\n", 3, "Caption of F has no value"},
    Damage{"OnlyAComment", "VERSION 5.00\nBegin VB.Form F\n Caption = 'x\nEnd\n", 3, "has no value"},
    Damage{"UnterminatedText", "VERSION 5.00\nBegin VB.Form F\n Caption = \"abc\nEnd\n", 3, "closing quote"},
    Damage{"TextAfterValue", "VERSION 5.00\nBegin VB.Form F\n Left = 120 130\nEnd\n", 3, "text after its value"},
    Damage{"TextAfterQuote", "VERSION 5.00\nBegin VB.Form F\n Caption = \"a\"b\nEnd\n", 3, "text after its value"},
    Damage{"LongHex", "VERSION 5.00\nBegin VB.Form F\n BackColor = &H123456789&\nEnd\n", 3, "more than 8 digits"},
    Damage{"EmptyHex", "VERSION 5.00\nBegin VB.Form F\n BackColor = &H&\nEnd\n", 3, "without hexadecimal digits"},
    Damage{"ReferenceWithoutOffset", "VERSION 5.00\nBegin VB.Form F\n Text = $\"F.frx\"\nEnd\n", 3, "without its offset"},
    Damage{"NotAProperty", "VERSION 5.00\nBegin VB.Form F\n Hello world\nEnd\n", 3, "expected a property"},
    Damage{"StrayEndProperty", "VERSION 5.00\nBegin VB.Form F\n EndProperty\nEnd\n", 3, "EndProperty without BeginProperty"},
    Damage{"BlockNotClosed", "VERSION 5.00\nBegin VB.Form F\n BeginProperty Font\n  Size = 8\n", 3, "BeginProperty Font has no EndProperty"},
    Damage{"EndInsideBlock", "VERSION 5.00\nBegin VB.Form F\n BeginProperty Font\n  Size = 8\nEnd\n", 5, "End inside BeginProperty Font (line 3)"},
    Damage{"BeginWithoutBlanks", "VERSION 5.00\nBegin VB.Form F\n Begin=0\nEnd\n", 3, "class name"},
    Damage{"BlockWithoutBlanks", "VERSION 5.00\nBegin VB.Form F\n BeginProperty=0\nEnd\n", 3, "needs a name"},
    Damage{"EndPropertyWithoutBlanks", "VERSION 5.00\nBegin VB.Form F\n EndProperty=0\nEnd\n", 3, "EndProperty without BeginProperty"},
    Damage{"EndInsideBlockWithoutBlanks", "VERSION 5.00\nBegin VB.Form F\n BeginProperty Font\n  End=0\n EndProperty\nEnd\n", 4, "End inside BeginProperty Font"},
    Damage{"BlockWithoutName", "VERSION 5.00\nBegin VB.Form F\n BeginProperty\n EndProperty\nEnd\n", 3, "needs a name"},
    Damage{"PropertyTwice", "VERSION 5.00\nBegin VB.Form F\n Left = 1\n left = 2\nEnd\n", 4, "left of F is set twice (first on line 3)"},
    Damage{"BlockTwice", "VERSION 5.00\nBegin VB.Form F\n BeginProperty Font\n EndProperty\n BeginProperty Font\n EndProperty\nEnd\n", 5, "set twice"},
    Damage{"ControlTwice", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n End\n Begin VB.Frame Fr\n  Begin VB.Label l\n  End\n End\nEnd\n", 6, "the name l is used already (line 3)"},
    Damage{"ElementTwice", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = 1\n End\n Begin VB.Label L\n  Index = 1\n End\nEnd\n", 6, "L(1) is used already (line 3)"},
    Damage{"ArrayBesideSingle", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = 0\n End\n Begin VB.Label L\n End\nEnd\n", 6, "used already"},
    Damage{"IndexNotANumber", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = \"0\"\n End\nEnd\n", 4, "Index of L"},
    Damage{"IndexNegative", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = -1\n End\nEnd\n", 4, "0 to 32767"},
    Damage{"IndexTooLarge", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = 40000\n End\nEnd\n", 4, "0 to 32767"},
    Damage{"IndexFraction", "VERSION 5.00\nBegin VB.Form F\n Begin VB.Label L\n  Index = 1.5\n End\nEnd\n", 4, "0 to 32767"},
    Damage{"NestedTooDeeply", Deep(200), 66, "nested too deeply"},
    Damage{"BadAttribute", "VERSION 5.00\nBegin VB.Form F\nEnd\nAttribute VB_Name = \"F\nOption Explicit\n", 4, "attribute VB_Name"},
    Damage{"CarriageReturnInText", "VERSION 5.00\r\nBegin VB.Form F\r\n Caption = \"a\rb\"\r\nEnd\r\n", 3, "carriage return"},
    Damage{"CarriageReturnInCode", "VERSION 5.00\nBegin VB.Form F\nEnd\nSub A()\rEnd Sub\n", 4, "carriage return"},
    Damage{"TwoCarriageReturnsEndALine", "VERSION 5.00\r\nBegin VB.Form F\r\r\nEnd\r\n", 2, "carriage return"}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

// A code file goes through the same line check as a form file.
TEST(FormFileTest, RefusesACodeFileWithACarriageReturnInsideALine) {
    // The first line ends properly in CR LF; the lone CR after Sub A() is in the second, which is
    // the line the message must name.
    auto file = FormFile::ParseCode("Attribute VB_Name = \"M\"\r\nSub A()\rEnd Sub\r\n", "M.bas");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().number, 321);
    EXPECT_EQ(platform::Utf16ToUtf8(file.error().description).rfind("M.bas:2: ", 0), 0u);
}

TEST(FormFileTest, ReportsFilesThatCannotBeRead) {
    auto missing = FormFile::Read(platform::PlatformRoot() + "/missing.frm");
    ASSERT_FALSE(missing.ok());
    // A missing file has its own number, 53, apart from the 75 for names that exist but cannot be
    // read as a file.
    EXPECT_EQ(missing.error().number, 53);
    EXPECT_NE(platform::Utf16ToUtf8(missing.error().description).find("missing.frm"),
              std::string::npos);
    // Names that lead to no regular file fail at once, naming the file: a
    // device that never ends, a FIFO no one writes, a folder.
    const std::string fifo = platform::PlatformRoot() + "/pipe.frm";
    // The FIFO has no writer, so opening it in the usual blocking way would hang the test; the
    // refusal has to come without waiting for data.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo, platform::PlatformRoot()}) {
        auto refused = FormFile::Read(path);
        ASSERT_FALSE(refused.ok()) << path;
        EXPECT_EQ(refused.error().number, 75) << path;
        EXPECT_NE(platform::Utf16ToUtf8(refused.error().description).find(path), std::string::npos)
            << platform::Utf16ToUtf8(refused.error().description);
    }
}

TEST(FormFileTest, AFailedWriteLeavesTheOldFile) {
    FormFile file = MustRead(SamplePath("about.frm"));
    std::string path = platform::PlatformRoot() + "/about.frm";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old").ok());
    // Lets writing fail partway, after 100 bytes, which is when a writer that overwrites in place
    // would already have destroyed the old content.
    platform::testing::FailWritesAfter(100);
    auto written = file.Write(path);
    // Switched off before the first assertion, because a failing ASSERT leaves the test at once
    // and the fault would carry over into later tests.
    platform::testing::FailWritesAfter(-1);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().number, 75);
    // The old content survives because the new bytes replace the file as a whole or not at all.
    EXPECT_EQ(*platform::ReadWholeFile(path), "old");
}

}  // namespace
