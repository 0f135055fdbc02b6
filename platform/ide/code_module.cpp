// Code modules: lines, the wrapping find, procedures and the code pane.
#include "platform/ide/code_module.h"

#include <algorithm>

#include "platform/ide/errors.h"
#include "platform/ide/project.h"
#include "platform/ide/vbe.h"
#include "platform/text.h"

namespace ide {

namespace {

bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_' || c >= 0x80;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Case folding as platform::FoldCase, without the call for plain ASCII.
inline char16_t Fold(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return platform::FoldCase(c);
}

// The character that folds to the folded letter `c` (its capital), or `c`.
char16_t Capital(char16_t c) {
    bool ascii = c >= u'a' && c <= u'z';
    bool latin1 = c >= 0xE0 && c <= 0xFE && c != 0xF7;
    return ascii || latin1 ? static_cast<char16_t>(c - 32) : c;
}

// The first place at or after `from` where `target` stands in `line`, or npos.
// Without matchCase the target comes folded. Candidates are found by their
// first character (in either case) before the rest is compared.
size_t FindIn(std::u16string_view line, size_t from, std::u16string_view target,
              const FindOptions& options) {
    if (target.size() > line.size()) return std::u16string_view::npos;
    const size_t last = line.size() - target.size();
    const char16_t firsts[2] = {target[0], options.matchCase ? target[0] : Capital(target[0])};
    for (size_t at = line.find_first_of(std::u16string_view(firsts, 2), from); at <= last;
         at = line.find_first_of(std::u16string_view(firsts, 2), at + 1)) {
        bool same = true;
        for (size_t i = 1; i < target.size() && same; ++i) {
            char16_t a = line[at + i];
            same = (options.matchCase ? a : Fold(a)) == target[i];
        }
        if (!same) continue;
        if (options.wholeWord) {
            size_t end = at + target.size();
            if ((at > 0 && IsWordChar(line[at - 1])) ||
                (end < line.size() && IsWordChar(line[end])))
                continue;
        }
        return at;
    }
    return std::u16string_view::npos;
}

// The words of a line, up to the first non-word character after `count` of
// them (enough to read a declaration's head).
std::vector<std::u16string_view> Words(std::u16string_view line, size_t count) {
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (words.size() < count) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && IsWordChar(line[i])) ++i;
        if (i == start) break;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool Is(std::u16string_view word, std::u16string_view keyword) {
    return platform::EqualsNoCase(word, keyword);
}

bool IsCommentOrBlank(std::u16string_view line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == u'\'') return true;
    auto words = Words(line.substr(i), 1);
    return !words.empty() && Is(words[0], u"Rem");
}

}  // namespace

struct CodeModule::Procedure {
    std::u16string name;
    ProcKind kind;
    int32_t firstLine;  // where its range starts (leading comments and blanks)
    int32_t lastLine;   // its End line
};

CodeModule::CodeModule(VBComponent& component, std::vector<std::u16string> lines)
    : component_(component), lines_(std::move(lines)) {}

CodeModule::~CodeModule() = default;

int32_t CodeModule::CountOfLines() const {
    return static_cast<int32_t>(lines_.size());
}

void CodeModule::SetLines(std::vector<std::u16string> lines) {
    lines_ = std::move(lines);
    proceduresValid_ = false;
    procedures_.clear();
}

platform::Result<std::u16string> CodeModule::Lines(int32_t startLine, int32_t count) const {
    if (startLine < 1 || startLine > CountOfLines())
        return OutOfRange("line " + std::to_string(startLine));
    if (count < 0) return InvalidCall("a negative count");
    std::u16string text;
    int32_t last = std::min(CountOfLines(), startLine + count - 1);
    for (int32_t line = startLine; line <= last; ++line) {
        if (line > startLine) text += u"\r\n";
        text += lines_[static_cast<size_t>(line - 1)];
    }
    return text;
}

platform::Result<bool> CodeModule::Find(std::u16string_view target, CodePosition& position,
                                        FindOptions options) const {
    if (position.startLine < 1 || position.startColumn < 1 || position.endLine < 1 ||
        position.endColumn < 1)
        return InvalidCall("a search position below 1");
    if (target.empty()) return false;
    std::u16string folded(target);
    if (!options.matchCase) {
        for (char16_t& c : folded) c = Fold(c);
    }
    const int32_t count = CountOfLines();
    auto found = [&](int32_t line, size_t at) {
        position.startLine = position.endLine = line;
        position.startColumn = static_cast<int32_t>(at) + 1;
        position.endColumn = position.startColumn + static_cast<int32_t>(target.size());
        return true;
    };
    // From the start position to the end of the module.
    for (int32_t line = position.startLine; line <= count; ++line) {
        std::u16string_view text = lines_[static_cast<size_t>(line - 1)];
        size_t from =
            line == position.startLine ? static_cast<size_t>(position.startColumn - 1) : 0;
        if (from > text.size()) continue;
        size_t at = FindIn(text, from, folded, options);
        if (at != std::u16string_view::npos) return found(line, at);
    }
    // Then from the top up to the end position: a text found on the end line
    // must end at or before the end column.
    const int32_t last = std::min(position.endLine, count);
    for (int32_t line = 1; line <= last; ++line) {
        std::u16string_view text = lines_[static_cast<size_t>(line - 1)];
        size_t at = FindIn(text, 0, folded, options);
        if (at == std::u16string_view::npos) continue;
        if (line == position.endLine &&
            static_cast<int64_t>(at + target.size()) + 1 > position.endColumn)
            break;
        return found(line, at);
    }
    return false;
}

const std::vector<CodeModule::Procedure>& CodeModule::Procedures() const {
    if (proceduresValid_) return procedures_;
    procedures_.clear();
    int32_t lastCode = 0;  // the last line that is neither blank nor a comment
    bool inProcedure = false;
    for (int32_t line = 1; line <= CountOfLines(); ++line) {
        std::u16string_view text = lines_[static_cast<size_t>(line - 1)];
        auto words = Words(text, 4);
        size_t w = 0;
        if (!inProcedure) {
            if (w < words.size() &&
                (Is(words[w], u"Public") || Is(words[w], u"Private") || Is(words[w], u"Friend")))
                ++w;
            if (w < words.size() && Is(words[w], u"Static")) ++w;
            ProcKind kind = ProcKind::Proc;
            bool head = false;
            if (w < words.size() && (Is(words[w], u"Sub") || Is(words[w], u"Function"))) {
                head = true;
                ++w;
            } else if (w + 1 < words.size() && Is(words[w], u"Property")) {
                if (Is(words[w + 1], u"Get")) kind = ProcKind::Get;
                if (Is(words[w + 1], u"Let")) kind = ProcKind::Let;
                if (Is(words[w + 1], u"Set")) kind = ProcKind::Set;
                head = kind != ProcKind::Proc;
                w += 2;
            }
            if (head && w < words.size()) {
                int32_t first =
                    procedures_.empty() ? lastCode + 1 : procedures_.back().lastLine + 1;
                procedures_.push_back({std::u16string(words[w]), kind, first, CountOfLines()});
                inProcedure = true;
                continue;
            }
            if (!IsCommentOrBlank(text)) lastCode = line;
            continue;
        }
        if (words.size() >= 2 && Is(words[0], u"End") &&
            (Is(words[1], u"Sub") || Is(words[1], u"Function") || Is(words[1], u"Property"))) {
            procedures_.back().lastLine = line;
            inProcedure = false;
        }
    }
    proceduresValid_ = true;
    return procedures_;
}

platform::Result<std::u16string> CodeModule::ProcOfLine(int32_t line, ProcKind* kind) const {
    if (line < 1 || line > CountOfLines()) return OutOfRange("line " + std::to_string(line));
    const auto& procedures = Procedures();
    // The first procedure whose range reaches the line.
    auto it = std::lower_bound(procedures.begin(), procedures.end(), line,
                               [](const Procedure& p, int32_t l) { return p.lastLine < l; });
    if (it == procedures.end() || it->firstLine > line) return std::u16string();
    if (kind) *kind = it->kind;
    return it->name;
}

ide::CodePane& CodeModule::CodePane() {
    if (!pane_) pane_ = std::make_unique<ide::CodePane>(*this);
    return *pane_;
}

CodePane::CodePane(ide::CodeModule& module) : module_(module) {}

CodePane::~CodePane() = default;

ide::Window& CodePane::Window() {
    if (!window_) {
        VBComponent& component = module_.Parent();
        window_ = std::make_shared<ide::Window>(
            component.Collection().VBE(), WindowType::CodeWindow,
            component.Collection().Name() + u" - " + component.Name() + u" (Code)");
    }
    return *window_;
}

platform::Status CodePane::SetSelection(int32_t startLine, int32_t startColumn, int32_t endLine,
                                        int32_t endColumn) {
    const int32_t count = module_.CountOfLines();
    auto columnOk = [&](int32_t line, int32_t column) {
        return column >= 1 &&
               column <=
                   static_cast<int32_t>(module_.AllLines()[static_cast<size_t>(line - 1)].size()) +
                       1;
    };
    if (startLine < 1 || startLine > count || endLine < 1 || endLine > count ||
        !columnOk(startLine, startColumn) || !columnOk(endLine, endColumn) ||
        std::pair(endLine, endColumn) < std::pair(startLine, startColumn))
        return InvalidCall("a selection outside the module");
    selection_ = {startLine, startColumn, endLine, endColumn};
    return {};
}

void CodePane::Show() {
    Window().SetVisible(true);
    module_.Parent().Collection().VBE().SetActiveCodePane(this);
}

}  // namespace ide
