// Code modules: the find operation and its wrap-around, procedures of lines,
// and the code pane's selection.
#include <gtest/gtest.h>

#include "platform/ide/vbe.h"
#include "platform/text.h"

namespace ide {
// Must stay in namespace ide beside CodePosition: GoogleTest finds PrintTo by argument-dependent
// lookup, and would not find one in the unnamed namespace below. Failures then read like
// (6,9)-(6,22), the column after the last character closing the range.
void PrintTo(const CodePosition& p, std::ostream* out) {
    *out << "(" << p.startLine << "," << p.startColumn << ")-(" << p.endLine << "," << p.endColumn
         << ")";
}
}  // namespace ide

namespace {

using ide::CodePosition;

// A form's code section: declarations, two procedures of Command1, one of
// Text1, a property and a declared library function.
const std::vector<std::u16string> kFormCode = {
    u"Option Explicit",                                                    // 1
    u"Private Declare Function GetTickCount Lib \"kernel32\" () As Long",  // 2
    u"Dim mCount As Integer",                                              // 3
    u"",                                                                   // 4
    u"' Counts the clicks",                                                // 5
    u"Private Sub Command1_Click()",                                       // 6
    u"    mCount = mCount + 1",                                            // 7
    u"End Sub",                                                            // 8
    u"",                                                                   // 9
    u"Sub Command1_GotFocus()",                                            // 10
    u"    Text1(0).SetFocus   ' command1_click",                           // 11
    u"End Sub",                                                            // 12
    u"Public Property Get Count() As Integer",                             // 13
    u"    Count = mCount",                                                 // 14
    u"End Property",                                                       // 15
    u"Private Sub Text1_Change(Index As Integer)",                         // 16
    u"End Sub",                                                            // 17
    u"' trailing remark",                                                  // 18
};

// GoogleTest makes a new fixture for each test, so a test may replace the module's lines without
// disturbing the next.
class CodeModuleTest : public ::testing::Test {
  protected:
    CodeModuleTest() {
        project_ = *vbe_.VBProjects().Add(u"Project1");
        // Add takes the lines by value, so the module gets a copy and kFormCode stays as the
        // expected line numbers need it.
        form_ = *project_->VBComponents().Add(ide::ComponentType::VBForm, u"Form1", kFormCode);
    }
    ide::CodeModule& Code() { return form_->CodeModule(); }

    // Declared first so that it is destroyed last: the project keeps a plain reference to the
    // environment, and the pointers below are released before it goes.
    ide::Vbe vbe_{{}};
    std::shared_ptr<ide::VBProject> project_;
    std::shared_ptr<ide::VBComponent> form_;
};

// The name serves twice, as the printed form of the case and as the suffix of the test's name, so
// it must be unique in the table and made of letters and digits.
struct FindCase {
    friend void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    std::u16string target;
    CodePosition start;
    ide::FindOptions options;
    bool found;
    CodePosition result;  // the position afterwards (the start when not found)
};

class FindTest : public CodeModuleTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTest, SearchesToTheEndThenWrapsUpToTheEndPosition) {
    const FindCase& c = GetParam();
    // Find reads the range to search from this variable and writes the match back into it, so it
    // works on a copy and the case keeps its start.
    CodePosition position = c.start;
    auto found = Code().Find(c.target, position, c.options);
    // Not finding the text is a good result holding false; an error is kept for bad arguments. The
    // check must come before the result is read.
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(*found, c.found);
    EXPECT_EQ(position, c.result);
}

// clang-format off
const FindCase kFindCases[] = {
    {"FromTheTop", u"Sub Command1_", {1, 1, 18, 1}, {}, true, {6, 9, 6, 22}},
    {"CaseDoesNotMatterByDefault", u"sub command1_", {1, 1, 1, 1}, {}, true, {6, 9, 6, 22}},
    {"MatchCaseSkipsOtherCase", u"command1_click", {1, 1, 1, 1}, {.matchCase = true}, true,
     {11, 27, 11, 41}},
    {"StartColumnOnTheStartLine", u"Sub Command1_", {6, 10, 6, 22}, {}, true, {10, 1, 10, 14}},
    {"StartColumnPastTheLineEnd", u"Sub Command1_", {7, 40, 6, 22}, {}, true, {10, 1, 10, 14}},
    {"WrapsToTheTopAndFindsTheFirstAgain", u"Sub Command1_", {11, 1, 10, 14}, {}, true,
     {6, 9, 6, 22}},
    {"WrapStopsAtTheEndPosition", u"Sub Command1_", {11, 1, 6, 21}, {}, false, {11, 1, 6, 21}},
    {"StartLinePastTheEndOnlyWraps", u"Sub Text1_", {19, 1, 18, 1}, {}, true, {16, 9, 16, 19}},
    {"WholeWordRejectsPartOfAWord", u"Count", {1, 1, 1, 1}, {.wholeWord = true}, true,
     {13, 21, 13, 26}},
    {"WithoutWholeWordPartOfAWordCounts", u"Count", {1, 1, 1, 1}, {}, true, {2, 33, 2, 38}},
    {"Missing", u"Sub Form_Load", {1, 1, 18, 1}, {}, false, {1, 1, 18, 1}},
    {"EmptyTargetIsNeverFound", u"", {1, 1, 18, 1}, {}, false, {1, 1, 18, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FindTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodeModuleTest, FindFoldsLatinLettersBeyondAscii) {
    Code().SetLines({u"mnuDatei.Caption = \"ÖFFNEN\"", u"x = \"öffnen\""});
    CodePosition position{1, 1, 2, 1};
    ASSERT_TRUE(*Code().Find(u"öffnen", position));
    EXPECT_EQ(position, (CodePosition{1, 21, 1, 27}));
    // The first search left its match here, so the range has to be set again or the second one
    // would start at column 21.
    position = {1, 1, 2, 1};
    ASSERT_TRUE(*Code().Find(u"öffnen", position, {.matchCase = true}));
    EXPECT_EQ(position, (CodePosition{2, 6, 2, 12}));
}

// Each of the four numbers is zero in turn. Being too small is an error, whereas a start line past
// the end, as 19 in the table above, merely wraps.
TEST_F(CodeModuleTest, FindRefusesPositionsBelowOne) {
    for (CodePosition p : {CodePosition{0, 1, 1, 1}, CodePosition{1, 0, 1, 1},
                           CodePosition{1, 1, 0, 1}, CodePosition{1, 1, 1, 0}}) {
        auto found = Code().Find(u"Sub", p);
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error().code, 5);
    }
}

// The listing loop of the event list: search, take the procedure of the line,
// step one line on, until the first procedure comes round again.
std::vector<std::u16string> ProceduresOf(ide::CodeModule& code, std::u16string_view control) {
    std::vector<std::u16string> listed;
    // Only the first search uses this end. Afterwards the end is that of the last match, so each
    // later search can wrap as far as the procedure just listed.
    CodePosition position{1, 1, code.CountOfLines(), 1};
    std::u16string first;
    std::u16string target = u"Sub " + std::u16string(control) + u"_";
    for (;;) {
        auto found = code.Find(target, position);
        if (!found.ok() || !*found) break;
        auto procedure = code.ProcOfLine(position.startLine);
        // While nothing is listed `first` is empty, so a match that lies in no procedure, for
        // which ProcOfLine gives an empty name, ends the loop too.
        if (!procedure.ok() || *procedure == first) break;
        if (first.empty()) first = *procedure;
        ++position.startLine;
        // Drops the control's name and the underscore: for Command1 that is 9 characters, which
        // leaves "Click".
        listed.push_back(procedure->substr(control.size() + 1));
    }
    return listed;
}

TEST_F(CodeModuleTest, TheListingLoopEndsWhenTheSearchWrapsToTheFirstProcedure) {
    EXPECT_EQ(ProceduresOf(Code(), u"Command1"),
              (std::vector<std::u16string>{u"Click", u"GotFocus"}));
    EXPECT_EQ(ProceduresOf(Code(), u"Text1"), (std::vector<std::u16string>{u"Change"}));
    EXPECT_TRUE(ProceduresOf(Code(), u"Form").empty());
}

struct ProcCase {
    friend void PrintTo(const ProcCase& c, std::ostream* out) { *out << "line " << c.line; }
    int32_t line;
    std::u16string procedure;
    // Compared only when a procedure is expected; the other rows leave it as {}.
    ide::ProcKind kind;
};

class ProcOfLineTest : public CodeModuleTest, public ::testing::WithParamInterface<ProcCase> {};

TEST_P(ProcOfLineTest, NamesTheProcedureThatHoldsTheLine) {
    // No row expects Set, so a call that failed to write the kind would show.
    ide::ProcKind kind = ide::ProcKind::Set;  // overwritten when a procedure holds the line
    auto procedure = Code().ProcOfLine(GetParam().line, &kind);
    ASSERT_TRUE(procedure.ok()) << procedure.error().message;
    EXPECT_EQ(platform::Utf16ToUtf8(*procedure), platform::Utf16ToUtf8(GetParam().procedure));
    if (!GetParam().procedure.empty()) {
        EXPECT_EQ(kind, GetParam().kind);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, ProcOfLineTest, ::testing::Values(
    ProcCase{1, u"", {}},                            // declarations
    ProcCase{2, u"", {}},                            // a declared library function is no procedure
    ProcCase{3, u"", {}},
    ProcCase{4, u"Command1_Click", ide::ProcKind::Proc},  // blank and comment before it belong to it
    ProcCase{5, u"Command1_Click", ide::ProcKind::Proc},
    ProcCase{6, u"Command1_Click", ide::ProcKind::Proc},
    ProcCase{8, u"Command1_Click", ide::ProcKind::Proc},
    ProcCase{9, u"Command1_GotFocus", ide::ProcKind::Proc},
    ProcCase{12, u"Command1_GotFocus", ide::ProcKind::Proc},
    ProcCase{14, u"Count", ide::ProcKind::Get},
    ProcCase{16, u"Text1_Change", ide::ProcKind::Proc},
    ProcCase{18, u"", {}}));                         // after the last procedure
// clang-format on

TEST_F(CodeModuleTest, ProcOfLineRefusesLinesOutsideTheModule) {
    // The module has 18 lines, so these are the nearest numbers outside it on either side.
    for (int32_t line : {0, 19}) {
        auto procedure = Code().ProcOfLine(line);
        ASSERT_FALSE(procedure.ok());
        EXPECT_EQ(procedure.error().code, 9);
    }
}

TEST_F(CodeModuleTest, ProceduresFollowReplacedLines) {
    // Asked before the lines change, so that an answer remembered from the old text would show up
    // below.
    ASSERT_EQ(*Code().ProcOfLine(6), u"Command1_Click");
    Code().SetLines({u"Sub Form_Load()", u"End Sub"});
    EXPECT_EQ(*Code().ProcOfLine(2), u"Form_Load");
    EXPECT_EQ(Code().CountOfLines(), 2);
}

TEST_F(CodeModuleTest, LinesJoinsWithCrLfAndStopsAtTheEnd) {
    EXPECT_EQ(*Code().Lines(17, 5), u"End Sub\r\n' trailing remark");
    EXPECT_EQ(*Code().Lines(1, 0), u"");
    // A start past the last line is a bad subscript (9), a negative count a bad argument (5); a
    // count of zero is neither.
    EXPECT_EQ(Code().Lines(19, 1).error().code, 9);
    EXPECT_EQ(Code().Lines(1, -1).error().code, 5);
}

TEST_F(CodeModuleTest, SelectionMustLieInTheModule) {
    ide::CodePane& pane = Code().CodePane();
    // A known selection to compare with once the refused calls are done.
    ASSERT_TRUE(pane.SetSelection(7, 1, 7, 1).ok());
    // In turn: a line past the end, a line below 1, a column past the caret's last place, and an
    // end before its start.
    for (CodePosition bad : {CodePosition{19, 1, 19, 1}, CodePosition{0, 1, 1, 1},
                             CodePosition{8, 9, 8, 9},  // "End Sub" ends at column 8
                             CodePosition{7, 3, 7, 2}}) {
        auto set = pane.SetSelection(bad.startLine, bad.startColumn, bad.endLine, bad.endColumn);
        ASSERT_FALSE(set.ok());
        EXPECT_EQ(set.error().code, 5);
    }
    // A refused selection leaves the earlier one in place.
    EXPECT_EQ(pane.GetSelection(), (CodePosition{7, 1, 7, 1}));
    EXPECT_TRUE(pane.SetSelection(8, 8, 8, 8).ok());  // the caret after the last character
}

TEST_F(CodeModuleTest, ShowMakesThePaneActiveAndItsWindowTakesTheFocus) {
    ide::CodePane& pane = Code().CodePane();
    EXPECT_FALSE(pane.Window().Visible());
    pane.Show();
    EXPECT_TRUE(pane.Window().Visible());
    EXPECT_EQ(vbe_.ActiveCodePane(), &pane);
    EXPECT_EQ(pane.Window().Caption(), u"Project1 - Form1 (Code)");
    // Showing the pane and giving its window the focus are separate calls; the focus is checked
    // only after this one.
    pane.Window().SetFocus();
    EXPECT_EQ(platform::GetFocus(), pane.Window().hWnd());
    EXPECT_EQ(platform::GetParent(pane.Window().hWnd()), vbe_.MainWindow());
}

}  // namespace
