// The code of one component as the development environment shows it: the
// module's lines, the find operation that wraps around, the procedure that
// holds a line, and the code pane with its selection.
//
// Lines are numbered from 1, columns from 1. A position names the character
// at that column; a selection or a found text runs from its start position up
// to, but not including, its end position (the end column is one past the
// last character).
//
// Failures carry the host run time's error numbers: 9 "Subscript out of
// range" for a line outside the module, 5 "Invalid procedure call or
// argument" for any other value out of range.
//
// Threads: the environment's objects belong to the thread that made the
// environment (its user-interface thread) and take no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace ide {

class CodePane;
class Vbe;
class VBComponent;
class Window;

// The four values of a search or a selection.
struct CodePosition {
    int32_t startLine = 1;
    int32_t startColumn = 1;
    int32_t endLine = 1;
    int32_t endColumn = 1;
    friend bool operator==(const CodePosition&, const CodePosition&) = default;
};

// The kind of a procedure: a Sub or Function, or one of the property
// procedures.
enum class ProcKind : int32_t { Proc = 0, Let = 1, Set = 2, Get = 3 };

struct FindOptions {
    bool wholeWord = false;  // the text must stand between non-word characters
    bool matchCase = false;  // otherwise letters compare without regard to case
};

class CodeModule {
  public:
    // `component` owns the module (its code pane's window caption names it).
    CodeModule(VBComponent& component, std::vector<std::u16string> lines);
    ~CodeModule();
    CodeModule(const CodeModule&) = delete;
    CodeModule& operator=(const CodeModule&) = delete;

    VBComponent& Parent() const { return component_; }

    int32_t CountOfLines() const;
    // `count` lines from `startLine`, joined by CR LF. Error 9 when
    // startLine is outside 1..CountOfLines, 5 when count is negative; a count
    // running past the end stops at the last line.
    platform::Result<std::u16string> Lines(int32_t startLine, int32_t count) const;
    const std::vector<std::u16string>& AllLines() const { return lines_; }

    // Looks for `target` from the start position to the end of the module,
    // then from the top up to the end position (a text found there must end
    // at or before it). On success returns true and overwrites `position`
    // with the text found (start line and column, end line and the column
    // one past its end); otherwise returns false and leaves `position` as
    // it was. An empty target is never found. Positions past the last line
    // or past a line's end are allowed (they only shorten the search); error
    // 5 for a value below 1.
    platform::Result<bool> Find(std::u16string_view target, CodePosition& position,
                                FindOptions options = {}) const;

    // The name of the procedure that holds `line`: from the line after the
    // previous procedure's end (for the first one, after the last line of the
    // declarations that is not blank or a comment) to its own End line.
    // Empty for a line of the declarations section or after the last
    // procedure. `kind` (optional) receives the procedure's kind. Error 9 for
    // a line outside the module.
    platform::Result<std::u16string> ProcOfLine(int32_t line, ProcKind* kind = nullptr) const;

    // The pane that shows this module (one per module, made on first use).
    ide::CodePane& CodePane();

    // Replaces every line (used by whoever fills the module from a file).
    void SetLines(std::vector<std::u16string> lines);

  private:
    struct Procedure;
    const std::vector<Procedure>& Procedures() const;

    VBComponent& component_;
    std::vector<std::u16string> lines_;
    mutable std::vector<Procedure> procedures_;  // built on first use, dropped by SetLines
    mutable bool proceduresValid_ = false;
    std::unique_ptr<ide::CodePane> pane_;
};

// A code window's pane: the selection (the caret when empty), shown or not.
class CodePane {
  public:
    explicit CodePane(ide::CodeModule& module);
    ~CodePane();
    CodePane(const CodePane&) = delete;
    CodePane& operator=(const CodePane&) = delete;

    ide::CodeModule& CodeModule() const { return module_; }
    // The code window (its caption is "<project> - <component> (Code)").
    ide::Window& Window();

    CodePosition GetSelection() const { return selection_; }
    // Error 5 when a line is outside 1..CountOfLines, a column below 1 or
    // past one after the line's end, or the end lies before the start; the
    // selection stays as it was.
    platform::Status SetSelection(int32_t startLine, int32_t startColumn, int32_t endLine,
                                  int32_t endColumn);
    // Makes the code window visible and this the environment's active pane.
    void Show();

  private:
    ide::CodeModule& module_;
    CodePosition selection_;
    std::shared_ptr<ide::Window> window_;
};

}  // namespace ide
