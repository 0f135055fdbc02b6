// Reading and writing form files in the classic text format.
#include "runtime/form_file.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace runtime {

using platform::EqualsNoCase;
using platform::Utf16ToUtf8;

namespace {

// Blanks are the space and the tab. A carriage return is not one, so Trim leaves a stray one in
// place for CheckLineEnds to report.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Takes both cases and gives -1 for anything else, so callers test the sign to find where the
// digits end.
int HexDigit(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Letters of identifiers: ASCII letters and the letters of Windows-1252.
bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xFF);
}

// Returns a view into the caller's text, not a copy, so the text has to outlive it.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The first blank-separated word of a line, and the rest after the blanks.
// For the keyword of a line inside a block (Begin, End, BeginProperty,
// EndProperty) "=" ends the word too: "Begin=0" reads as "Begin = 0" does,
// never as a property named Begin, which writing would space out into a
// Begin line.
std::pair<std::u16string_view, std::u16string_view> FirstWord(std::u16string_view s,
                                                              bool equalsEnds = false) {
    // Both results are views into `s`. "Begin VB.Form Form1" gives "Begin" and "VB.Form Form1", so
    // repeated calls on the rest peel off a line word by word. With equalsEnds, "End=1" gives
    // "End" and "=1", and the caller sees from the rest that it is no End line.
    s = Trim(s);
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]) && !(equalsEnds && s[end] == u'=')) ++end;
    return {s.substr(0, end), Trim(s.substr(end))};
}

// A control's name: a letter, then letters, digits and underscores.
bool IsIdentifier(std::u16string_view s) {
    if (s.empty() || !IsLetter(s[0])) return false;
    for (char16_t c : s) {
        if (!IsLetter(c) && !IsDigit(c) && c != u'_') return false;
    }
    return true;
}

// A class's program name: identifiers joined by dots ("VB.CommandButton"),
// or a class identifier in braces.
bool IsProgId(std::u16string_view s) {
    // A pair of braces with nothing between them fails the size test and then fails below as well,
    // since a brace is not a letter.
    if (s.size() > 2 && s.front() == u'{' && s.back() == u'}') {
        for (char16_t c : s.substr(1, s.size() - 2)) {
            if (HexDigit(c) < 0 && c != u'-') return false;
        }
        return true;
    }
    // Each part between dots must be an identifier. A trailing dot, as in "VB.", leaves an empty
    // last part, which IsIdentifier refuses.
    size_t start = 0;
    for (;;) {
        size_t dot = s.find(u'.', start);
        std::u16string_view part = s.substr(start, dot == s.npos ? s.npos : dot - start);
        if (!IsIdentifier(part)) return false;
        if (dot == s.npos) return true;
        start = dot + 1;
    }
}

// A property's name: anything without blanks, quotes, "=" or "'" (the
// tools write indexed names such as "TabCaption(0)" and "Tab(1).Caption").
bool IsPropertyName(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s) {
        if (IsBlank(c) || c == u'"' || c == u'=' || c == u'\'' || c == u'\r' || c == u'\n') {
            return false;
        }
    }
    return true;
}

// The length of a number at the start of `s` ([-+] digits [. digits]
// [E [-+] digits]), or 0 when there is none.
size_t NumberLength(std::u16string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // A lone sign or point has no digits and is not a number; ParseValue then takes it as a word.
    // ".5" and "5." both pass, since the digits on either side of the point are counted together.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        // The exponent is looked at through `j` and joined to the number only when it has digits:
        // "1E5" has length 3, but "1E+" has length 1, and ParseValue then faults on the leftover
        // "E+".
        size_t j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i;
}

// Reads a value (blanks trimmed, a comment may follow). Returns what is
// wrong with it, or an empty text when `out` holds the value.
std::string ParseValue(std::u16string_view s, FormValue* out) {
    using Kind = FormValue::Kind;
    // The kinds are told apart by their first characters: a quote (or $ and a quote) is a text or
    // a reference, &H a hexadecimal value, then a number, and whatever is left is a word. The
    // order matters, because the word branch would accept a number too.
    if (s.empty() || s[0] == u'\'') return "has no value";
    size_t end = 0;
    if (s[0] == u'"' || (s[0] == u'$' && s.size() > 1 && s[1] == u'"')) {
        bool dollar = s[0] == u'$';
        std::u16string text;
        size_t i = dollar ? 2 : 1;
        for (;;) {
            if (i >= s.size()) return "has a text without its closing quote";
            if (s[i] == u'"') {
                // A doubled quote stands for one quote inside the text: "a""b" is read as a"b. A
                // single one ends the text.
                if (i + 1 < s.size() && s[i + 1] == u'"') {
                    text += u'"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += s[i++];
        }
        // A colon straight after the closing quote turns the text into a reference, with
        // hexadecimal digits as the offset. The value keeps the whole spelling, quotes and $
        // included, so Spelling can write it back unchanged; the unescaped `text` is dropped.
        if (i < s.size() && s[i] == u':') {
            size_t j = i + 1;
            while (j < s.size() && HexDigit(s[j]) >= 0) ++j;
            if (j == i + 1) return "has a reference into a file without its offset";
            *out = {Kind::Reference, std::u16string(s.substr(0, j)), 0};
            end = j;
        } else if (dollar) {
            // The $ form is accepted just for references, so a plain text after $ is a fault.
            return "has a reference into a file without its offset";
        } else {
            *out = FormValue::OfText(std::move(text));
            end = i;
        }
    } else if (s.size() >= 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h')) {
        size_t i = 2;
        uint32_t value = 0;
        while (i < s.size() && HexDigit(s[i]) >= 0) {
            // Tested before the ninth digit is added, so `value` cannot overflow its 32 bits.
            if (i - 2 == 8) return "has a hexadecimal value of more than 8 digits";
            value = value * 16 + uint32_t(HexDigit(s[i]));
            ++i;
        }
        if (i == 2) return "has &H without hexadecimal digits";
        // The closing & is optional: &HFF and &HFF& both give 255.
        if (i < s.size() && s[i] == u'&') ++i;
        *out = FormValue::OfHex(value);
        end = i;
    } else if (size_t n = NumberLength(s); n > 0) {
        *out = FormValue::OfNumber(std::u16string(s.substr(0, n)));
        // The number keeps its digits as they were written, so 1.50 is not turned into 1.5 when
        // the file is written again.
        end = n;
    } else {
        // A word runs up to the comment or the end of the line and may hold blanks inside. A quote
        // in it is refused, since a text has to begin with one.
        size_t comment = s.find(u'\'');
        std::u16string_view word = Trim(s.substr(0, comment));
        if (word.find(u'"') != word.npos) return "has a stray quote";
        *out = FormValue::OfWord(std::u16string(word));
        end = comment == s.npos ? s.size() : comment;
    }
    // What follows the value must be nothing or a comment. In "-1  'True" the number takes two
    // characters and the comment is dropped, so it is not there when the tree is written.
    std::u16string_view after = Trim(s.substr(end));
    if (!after.empty() && after[0] != u'\'') return "has text after its value";
    return {};
}

std::string Utf8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

// Splits the bytes into lines (LF or CR LF) decoded from Windows-1252. A
// final line break ends the last line instead of starting an empty one.
std::vector<std::u16string> SplitLines(std::string_view bytes) {
    // Empty input gives no lines, and "a", CR LF, "b", LF gives two. One carriage return is taken
    // off before the line feed; a second one stays in the line and makes CheckLineEnds fail.
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without a line feed ends at the end of the bytes, which also ends the loop.
        size_t next = end == bytes.npos ? bytes.size() : end + 1;
        std::string_view line = bytes.substr(start, next - start);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(platform::AnsiToUtf16(line));
        start = next;
    }
    return lines;
}

// The reader: one pass over the lines, Begin ... End blocks read
// recursively (at most kMaxDepth deep).
class Reader {
  public:
    Reader(std::string_view bytes, std::string_view fileName)
        : lines_(SplitLines(bytes)), fileName_(fileName) {}

    // Reads in the order of the file: VERSION, Object lines, the form's block, then attributes and
    // code. Each step leaves at_ on the first line it did not use, so the steps cannot be swapped.
    // A fault returns at once without the warnings gathered so far.
    host::Result<FormFile> Run() {
        FormFile file;
        if (auto ends = CheckLineEnds(); !ends) return ends.error();
        if (!NextContent()) return Fault(1, "the file is empty");
        auto [keyword, version] = FirstWord(lines_[at_]);
        if (!EqualsNoCase(keyword, u"VERSION") || version.empty()) {
            return Fault(Line(), "the file does not start with a VERSION line");
        }
        file.version = std::u16string(version);
        ++at_;
        for (;;) {
            if (!NextContent()) return Fault(Line(), "the file has no Begin block");
            std::u16string_view text = lines_[at_];
            auto [word, rest] = FirstWord(text);
            if (EqualsNoCase(word, u"Begin")) break;
            // Split at "=" instead of at blanks, so "Object=" and "Object =" are both taken. The
            // value is kept as it stands, quotes included, and the writer puts it back after
            // "Object = ".
            size_t equals = text.find(u'=');
            if (equals == text.npos || !EqualsNoCase(Trim(text.substr(0, equals)), u"Object")) {
                return Fault(Line(), "expected an Object line or Begin before the form");
            }
            std::u16string_view value = Trim(text.substr(equals + 1));
            if (value.empty()) return Fault(Line(), "the Object line has no value");
            file.objects.emplace_back(value);
            ++at_;
        }
        // The form itself is at depth 1 and its controls at depth 2. BeginNode leaves at_ on the
        // first line inside the block, where ReadNode expects it.
        if (auto begun = BeginNode(file.root, 1); !begun) return begun.error();
        if (auto read = ReadNode(file.root, 1); !read) return read.error();
        // Names are checked once the whole tree is there, because a control inside a container
        // must not share a name with one elsewhere in the form.
        if (auto names = CheckNames(file.root); !names) return names.error();
        if (auto tail = ReadTail(file); !tail) return tail.error();
        file.warnings = std::move(warnings_);
        return file;
    }

    // A code file: an optional class header (VERSION ... with a BEGIN ... END
    // block of properties, kept in the root's properties), then the Attribute
    // lines and the code.
    host::Result<FormFile> RunCode() {
        FormFile file;
        if (auto ends = CheckLineEnds(); !ends) return ends.error();
        // An empty version tells the caller that the file had no class header, whatever value a
        // new FormFile starts with.
        file.version.clear();
        if (NextContent()) {
            auto [keyword, version] = FirstWord(lines_[at_]);
            if (EqualsNoCase(keyword, u"VERSION")) {
                if (version.empty()) return Fault(Line(), "the VERSION line has no version");
                file.version = std::u16string(version);
                ++at_;
                if (auto header = ReadHeader(file.root); !header) return header.error();
            }
        }
        if (auto tail = ReadTail(file); !tail) return tail.error();
        file.warnings = std::move(warnings_);
        return file;
    }

  private:
    // The properties of the block being read, with the line of each folded
    // name, so that a name set twice is found without a search.
    struct Properties {
        // Refers to the list of the node or block being filled, so that object must stay in place
        // until its End is read. ReadNode and ReadBlock move a finished child or block into its
        // parent after that.
        std::vector<FormProperty>& list;
        std::unordered_map<std::u16string, int> lines;
    };

    // Counted from 1 for messages. At the end of the file this is one more than the number of
    // lines.
    int Line() const { return int(at_) + 1; }

    // Builds the error and nothing more; the caller has to return it. The text has the form
    // "name:12: what is wrong".
    host::AutomationError Fault(int line, const std::string& what) const {
        std::string text = fileName_ + ":" + std::to_string(line) + ": " + what;
        return host::RuntimeError(FormFile::kInvalidFileFormat, platform::Utf8ToUtf16(text));
    }

    // A carriage return belongs before the line feed that ends a line: one
    // anywhere else would be kept in a text or a code line, which no form
    // file can hold, so the tree could not be written back.
    host::Status CheckLineEnds() const {
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].find(u'\r') != std::u16string::npos)
                return Fault(int(i) + 1, "has a carriage return that does not end the line");
        }
        return {};
    }

    // Moves to the next line that is neither blank nor a comment; false at
    // the end of the file.
    bool NextContent() {
        // Stays where it is when the current line already has content, so calling it twice does no
        // harm. It does not step over that line: whoever uses the line has to advance at_, or the
        // loops would read it again.
        while (at_ < lines_.size()) {
            std::u16string_view text = Trim(lines_[at_]);
            if (!text.empty() && text[0] != u'\'') return true;
            ++at_;
        }
        return false;
    }

    // The BEGIN ... END block of a class file's header.
    host::Status ReadHeader(FormNode& root) {
        if (!NextContent()) return Fault(Line(), "the VERSION line is not followed by BEGIN");
        auto [begin, afterBegin] = FirstWord(lines_[at_]);
        // Nothing but a comment may follow BEGIN here. A form's "Begin VB.Form Form1" is refused,
        // which keeps a form file from being read as a code file.
        if (!EqualsNoCase(begin, u"BEGIN") || !(afterBegin.empty() || afterBegin[0] == u'\'')) {
            return Fault(Line(), "the VERSION line is not followed by BEGIN");
        }
        // Kept so that a missing END is reported at the line of its BEGIN, not at the end of the
        // file.
        root.line = Line();
        ++at_;
        Properties properties{root.properties, {}};
        for (;;) {
            if (!NextContent()) return Fault(root.line, "BEGIN has no END");
            auto [word, rest] = FirstWord(lines_[at_]);
            if (EqualsNoCase(word, u"END") && (rest.empty() || rest[0] == u'\'')) {
                ++at_;
                return {};
            }
            if (auto read = ReadProperty(properties, root, false); !read) return read;
        }
    }

    // Takes the Begin line at the current line into `node`.
    host::Status BeginNode(FormNode& node, int depth) {
        // The caller has already seen the Begin keyword. The line is split again at blanks alone,
        // so "Begin=0" yields no class name and is a fault.
        auto [keyword, rest] = FirstWord(lines_[at_]);
        auto [progId, tail] = FirstWord(rest);
        auto [name, extra] = FirstWord(tail);
        if (!IsProgId(progId)) {
            return Fault(Line(), "Begin needs a class name such as VB.CommandButton");
        }
        if (!IsIdentifier(name)) return Fault(Line(), "Begin " + Utf8(progId) + " needs a name");
        if (!extra.empty() && extra[0] != u'\'') {
            return Fault(Line(), "unexpected text after Begin " + Utf8(progId) + " " + Utf8(name));
        }
        // Bounds the recursion of ReadNode and ReadBlock, so a file with very deep nesting gives
        // an error instead of using up the stack.
        if (depth > FormFile::kMaxDepth) return Fault(Line(), "blocks are nested too deeply");
        node.progId = std::u16string(progId);
        node.name = std::u16string(name);
        node.line = Line();
        ++at_;
        return {};
    }

    // Starts on the line after Begin and leaves at_ after the matching End. Properties and child
    // blocks may be mixed in the file but go to separate lists, each in file order.
    host::Status ReadNode(FormNode& node, int depth) {
        Properties properties{node.properties, {}};
        for (;;) {
            if (!NextContent()) {
                return Fault(node.line,
                             "Begin " + Utf8(node.progId) + " " + Utf8(node.name) + " has no End");
            }
            // Splitting at "=" as well lets "End=1" and "End = 1" act alike: the rest begins with
            // "=", so the test below fails and the line is read as a property.
            auto [word, rest] = FirstWord(lines_[at_], true);
            if (EqualsNoCase(word, u"End") && (rest.empty() || rest[0] == u'\'')) {
                ++at_;
                return {};
            }
            if (EqualsNoCase(word, u"Begin")) {
                // The child is filled as a local and moved into the list when complete, so a fault
                // inside it leaves no half-read child in the parent.
                FormNode child;
                if (auto begun = BeginNode(child, depth + 1); !begun) return begun;
                if (auto read = ReadNode(child, depth + 1); !read) return read;
                node.children.push_back(std::move(child));
            } else if (EqualsNoCase(word, u"BeginProperty")) {
                // Property blocks use the same depth count as controls, so the limit covers both
                // kinds of nesting together.
                if (auto read = ReadBlock(properties, node, depth + 1); !read) return read;
            } else if (EqualsNoCase(word, u"EndProperty")) {
                return Fault(Line(), "EndProperty without BeginProperty");
            } else {
                if (auto read = ReadProperty(properties, node, false); !read) return read;
            }
        }
    }

    // A BeginProperty block at the current line, up to its EndProperty.
    host::Status ReadBlock(Properties& into, const FormNode& owner, int depth) {
        // Called by ReadNode for a control's block and by itself for a nested one. Whatever
        // follows the name goes into `guid` unchecked and is written back after the name.
        auto [keyword, rest] = FirstWord(lines_[at_]);
        auto [name, guid] = FirstWord(rest);
        if (!IsPropertyName(name)) return Fault(Line(), "BeginProperty needs a name");
        if (depth > FormFile::kMaxDepth) return Fault(Line(), "blocks are nested too deeply");
        // Has to come before at_ moves on, because CheckUnique records and reports the current
        // line.
        if (auto fresh = CheckUnique(into, name, owner); !fresh) return fresh;
        FormProperty block;
        block.name = std::u16string(name);
        block.block = true;
        block.guid = std::u16string(guid);
        block.line = Line();
        ++at_;
        Properties items{block.items, {}};
        for (;;) {
            if (!NextContent()) {
                return Fault(block.line,
                             "BeginProperty " + Utf8(block.name) + " has no EndProperty");
            }
            auto [word, after] = FirstWord(lines_[at_], true);
            if (EqualsNoCase(word, u"EndProperty") && (after.empty() || after[0] == u'\'')) {
                ++at_;
                break;
            }
            if (EqualsNoCase(word, u"BeginProperty")) {
                if (auto read = ReadBlock(items, owner, depth + 1); !read) return read;
            } else if (EqualsNoCase(word, u"Begin") || EqualsNoCase(word, u"End")) {
                // A forgotten EndProperty usually shows up here, when the End of the control is
                // met. The message therefore also gives the line where the block began.
                return Fault(Line(), Utf8(word) + " inside BeginProperty " + Utf8(block.name) +
                                         " (line " + std::to_string(block.line) + ")");
            } else {
                if (auto read = ReadProperty(items, owner, true); !read) return read;
            }
        }
        into.list.push_back(std::move(block));
        return {};
    }

    // Notes the name at the current line; a fault when the block has it.
    host::Status CheckUnique(Properties& into, std::u16string_view name, const FormNode& owner) {
        // Names are folded, so Caption and CAPTION count as the same. Plain properties and
        // BeginProperty blocks share the map, so a block cannot have the name of a property beside
        // it.
        auto [first, fresh] = into.lines.try_emplace(platform::FoldCase(name), Line());
        if (fresh) return {};
        return Fault(Line(), "the property " + Utf8(name) + " of " + Utf8(owner.name) +
                                 " is set twice (first on line " + std::to_string(first->second) +
                                 ")");
    }

    // A "Name = value" line at the current line.
    host::Status ReadProperty(Properties& into, const FormNode& owner, bool inBlock) {
        std::u16string_view text = lines_[at_];
        // The first "=" separates name and value, so a value may hold more of them, as in Caption
        // = "a=b".
        size_t equals = text.find(u'=');
        std::u16string_view name = Trim(text.substr(0, equals));
        if (equals == text.npos || !IsPropertyName(name)) {
            return Fault(Line(), "expected a property, Begin, End, BeginProperty or EndProperty");
        }
        FormProperty property;
        property.name = std::u16string(name);
        property.line = Line();
        std::string wrong = ParseValue(Trim(text.substr(equals + 1)), &property.value);
        if (!wrong.empty()) {
            return Fault(Line(),
                         "the property " + Utf8(name) + " of " + Utf8(owner.name) + " " + wrong);
        }
        if (auto fresh = CheckUnique(into, name, owner); !fresh) return fresh;
        // An Index makes the control an element of an array. It must be spelt as a decimal number:
        // 3 passes, while 2.5, -1, 32768 and &H3& are faults. The range is what FormNode::Index
        // can return in 16 bits, with -1 left to mean no index. Inside a BeginProperty block the
        // name has no such meaning.
        if (!inBlock && EqualsNoCase(name, u"Index")) {
            auto index = property.value.AsInteger();
            if (property.value.kind != FormValue::Kind::Number || !index || *index < 0 ||
                *index > 32767) {
                return Fault(Line(), "the Index of " + Utf8(owner.name) +
                                         " is not a number from 0 to 32767");
            }
        }
        // A reference is not a fault. The property stays in the tree with its reference, so
        // writing the file keeps it, and the reader adds a warning.
        if (property.value.kind == FormValue::Kind::Reference) {
            warnings_.push_back(fileName_ + ":" + std::to_string(Line()) + ": the property " +
                                Utf8(name) + " of " + Utf8(owner.name) + " refers to " +
                                Utf8(property.value.text) +
                                " in a companion file, which is not read; it keeps its default");
        }
        into.list.push_back(std::move(property));
        // Advanced last, since the checks and messages above all take their line number from at_.
        ++at_;
        return {};
    }

    // Every control name and index once in the whole form; an array's name
    // is not also a single control's.
    host::Status CheckNames(const FormNode& root) {
        // What is known of one name: the line of its first use, whether that use had no index, and
        // the indexes taken so far.
        struct Seen {
            int line;
            bool single;
            std::map<int16_t, int> indexes;  // index -> line
        };
        std::map<std::u16string, Seen> seen;
        // The lambda gets itself as a parameter so that it can recurse. All levels share `seen`,
        // which makes the check cover the whole form and not one container at a time.
        auto visit = [&](auto& self, const FormNode& node) -> host::Status {
            for (const FormNode& child : node.children) {
                int16_t index = child.Index();
                auto [it, fresh] = seen.try_emplace(platform::FoldCase(child.name),
                                                    Seen{child.line, index < 0, {}});
                Seen& s = it->second;
                std::string what = Utf8(child.name);
                // Text1(0) followed by Text1(1) passes. A plain Text1 after them fails because its
                // index is -1, and Text1(0) after a plain Text1 fails because the first use was
                // single.
                if (!fresh && (s.single || index < 0)) {
                    return Fault(child.line, "the name " + what + " is used already (line " +
                                                 std::to_string(s.line) + ")");
                }
                if (index >= 0) {
                    // The first control of an array comes through here too, so its index is on
                    // record when the next one is checked.
                    auto [at, added] = s.indexes.try_emplace(index, child.line);
                    if (!added) {
                        return Fault(child.line, what + "(" + std::to_string(index) +
                                                     ") is used already (line " +
                                                     std::to_string(at->second) + ")");
                    }
                }
                if (auto inner = self(self, child); !inner) return inner;
            }
            return {};
        };
        return visit(visit, root);
    }

    // The Attribute lines after the form, then the code as it stands.
    host::Status ReadTail(FormFile& file) {
        for (;;) {
            // Blank lines are skipped until the first attribute. After it, a blank line ends the
            // attributes and is kept as the first line of the code.
            while (at_ < lines_.size() && Trim(lines_[at_]).empty() && file.attributes.empty()) {
                ++at_;
            }
            if (at_ >= lines_.size()) return {};
            auto [word, rest] = FirstWord(lines_[at_]);
            size_t equals = rest.find(u'=');
            // The first line that is not an attribute with "=" starts the code. Attribute lines
            // further down, such as those inside procedures, are therefore kept as code and not
            // collected.
            if (!EqualsNoCase(word, u"Attribute") || equals == rest.npos) break;
            FormAttribute attribute;
            attribute.name = std::u16string(Trim(rest.substr(0, equals)));
            std::string wrong = ParseValue(Trim(rest.substr(equals + 1)), &attribute.value);
            if (!IsPropertyName(attribute.name) || !wrong.empty()) {
                return Fault(Line(), "the attribute " + Utf8(attribute.name) + " " +
                                         (wrong.empty() ? "has no valid name" : wrong));
            }
            file.attributes.push_back(std::move(attribute));
            ++at_;
        }
        // Copied without any parsing, comments and blank lines included.
        file.code.assign(lines_.begin() + long(at_), lines_.end());
        return {};
    }

    // Not changed after construction, so the string views that the methods take into a line stay
    // valid while at_ moves on.
    std::vector<std::u16string> lines_;
    std::string fileName_;
    // Index from 0 of the line to read next; equal to the number of lines at the end of the file.
    size_t at_ = 0;
    std::vector<std::string> warnings_;
};

// The writer: the classic tools' layout, refusing what would not read back.
class Writer {
  public:
    // The steps do not return errors. The first refusal is kept in error_, Emit then does nothing
    // more, and the result is decided here at the end, so a partly built text is not returned.
    host::Result<std::string> Run(const FormFile& file) {
        Emit(0, u"VERSION " + file.version, u"the VERSION line");
        for (const auto& object : file.objects) Emit(0, u"Object = " + object, u"an Object line");
        Node(file.root, 0);
        for (const auto& attribute : file.attributes) {
            if (!IsPropertyName(attribute.name)) {
                Refuse(u"the attribute name \"" + attribute.name + u"\"");
            }
            CheckValue(attribute.value, u"the attribute " + attribute.name);
            Emit(0, u"Attribute " + attribute.name + u" = " + attribute.value.Spelling(),
                 u"the attribute " + attribute.name);
        }
        for (const auto& line : file.code) Emit(0, line, u"the code");
        if (error_) return *error_;
        return std::move(out_);
    }

  private:
    void Refuse(std::u16string what) {
        // The first refusal wins, so the message names the earliest trouble and not something that
        // follows from it.
        if (error_) return;
        error_ = host::RuntimeError(
            host::kErrInvalidPropertyValue,
            u"Invalid property value: " + what + u" cannot be written to a form file");
    }

    // One line, indented, in Windows-1252 with CR LF.
    void Emit(int depth, std::u16string_view text, std::u16string_view what) {
        if (error_) return;
        out_.append(size_t(depth) * 3, ' ');
        for (char16_t c : text) {
            unsigned char byte = platform::Utf16CharToAnsi(c);
            // The conversion gives "?" for a character the code page lacks, so a "?" that was not
            // one in the text means a loss and is refused. Line breaks are refused because they
            // would split the line in two when read back.
            if (c == u'\r' || c == u'\n' || (byte == '?' && c != u'?')) {
                return Refuse(std::u16string(what) +
                              (c == u'\r' || c == u'\n'
                                   ? u" (a line break)"
                                   : u" (a character outside the Windows-1252 code page)"));
            }
            out_ += char(byte);
        }
        out_ += "\r\n";
    }

    // A value must read back as itself.
    void CheckValue(const FormValue& value, std::u16string_view what) {
        // The spelling goes through the reader's own ParseValue and must give an equal value. A
        // word holding a ' would come back cut off there, and a word spelt 12 would come back as a
        // number.
        FormValue back;
        std::u16string spelling = value.Spelling();
        // Tested apart, because ParseValue would accept a line break inside a quoted text, while
        // in a file it would end the line.
        if (spelling.find_first_of(u"\r\n") != spelling.npos) {
            return Refuse(std::u16string(what) + u" (a line break)");
        }
        if (!ParseValue(spelling, &back).empty() || !(back == value)) {
            Refuse(std::u16string(what) + u" (the value \"" + spelling + u"\")");
        }
    }

    void Property(const FormProperty& p, int depth, const FormNode& owner) {
        std::u16string what = u"the property " + p.name + u" of " + owner.name;
        if (!IsPropertyName(p.name)) return Refuse(what);
        if (p.block) {
            // Without an identifier the line still ends in a blank after the name, as the layout
            // has it; FirstWord trims it on reading.
            std::u16string guid(Trim(p.guid));
            Emit(
                depth,
                u"BeginProperty " + p.name + (guid.empty() ? std::u16string() : u" " + guid) + u" ",
                what);
            for (const auto& item : p.items) Property(item, depth + 1, owner);
            Emit(depth, u"EndProperty", what);
            return;
        }
        CheckValue(p.value, what);
        std::u16string line = p.name;
        // Pads the name to 16 columns, with at least one blank. Caption has 7 letters and gets 9
        // blanks; a name of 17 letters gets one. The inner minimum keeps the unsigned subtraction
        // from wrapping round for long names.
        line.append(std::max<size_t>(1, 16 - std::min<size_t>(16, line.size())), u' ');
        Emit(depth, line + u"=   " + p.value.Spelling(), what);
    }

    void Node(const FormNode& node, int depth) {
        if (depth > FormFile::kMaxDepth) return Refuse(u"blocks nested that deeply");
        // The same tests as in BeginNode, so a tree built in code cannot produce a Begin line that
        // the reader would refuse for its class or name.
        if (!IsProgId(node.progId) || !IsIdentifier(node.name)) {
            return Refuse(u"the control \"" + node.name + u"\" of class \"" + node.progId + u"\"");
        }
        Emit(depth, u"Begin " + node.progId + u" " + node.name + u" ", node.name);
        // Properties are written before children, whatever their mix was in the file that was
        // read.
        for (const auto& p : node.properties) Property(p, depth + 1, node);
        for (const auto& child : node.children) Node(child, depth + 1);
        Emit(depth, u"End", node.name);
    }

    std::string out_;
    std::optional<host::AutomationError> error_;
};

}  // namespace

FormValue FormValue::OfInteger(long long value) {
    return OfNumber(platform::Utf8ToUtf16(std::to_string(value)));
}

std::optional<FormValue> FormValue::OfDouble(double value) {
    // Infinities and NaN have no spelling in the format, so the caller gets no value and has to
    // deal with that.
    if (!std::isfinite(value)) return std::nullopt;
    char digits[32];
    // Without a format argument to_chars writes the shortest digits that read back as the same
    // double: 0.1 gives "0.1". An exponent such as in 1e+30 is a form NumberLength accepts.
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    assert(written.ec == std::errc() && "32 characters hold every double");
    return OfNumber(platform::Utf8ToUtf16(std::string_view(digits, written.ptr)));
}

std::optional<double> FormValue::AsDouble() const {
    // Hexadecimal values are signed 32-bit numbers: &HFFFFFFFF& is -1, not 4294967295.
    if (kind == Kind::Hex) return double(int32_t(hex));
    if (kind != Kind::Number) return std::nullopt;
    std::string digits = Utf8(text);
    // strtod sets errno on a range error but does not clear it on success, so a value left from an
    // earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(digits.c_str(), &end);
    // The whole text must have been used, and numbers too large or too small for a double give no
    // value.
    if (end != digits.c_str() + digits.size() || errno == ERANGE) return std::nullopt;
    return value;
}

std::optional<int32_t> FormValue::AsInteger() const {
    if (kind == Kind::Hex) return int32_t(hex);
    auto value = AsDouble();
    // The range is tested before the cast, because converting a double outside int32_t is
    // undefined. 1E3 gives 1000; 2.5 and 3000000000 give nothing.
    if (!value || *value != std::floor(*value) || *value < INT32_MIN || *value > INT32_MAX) {
        return std::nullopt;
    }
    return int32_t(*value);
}

std::u16string FormValue::Spelling() const {
    switch (kind) {
        case Kind::Text: {
            std::u16string quoted = u"\"";
            // Undoes what ParseValue did: each quote inside the text is doubled.
            for (char16_t c : text) {
                quoted += c;
                if (c == u'"') quoted += u'"';
            }
            return quoted + u"\"";
        }
        case Kind::Hex: {
            char digits[16];
            // Padded to eight digits with the closing &, so 255 becomes &H000000FF&. That is 11
            // characters and fits the buffer.
            std::snprintf(digits, sizeof digits, "&H%08X&", unsigned(hex));
            return platform::Utf8ToUtf16(digits);
        }
        // These kinds hold their spelling in `text` as it was read, so they are written without
        // change.
        case Kind::Number:
        case Kind::Reference:
        case Kind::Word: return text;
    }
    return text;
}

// Ignores case, skips blocks, and gives null when there is none. The pointer goes into
// `properties`, so adding a property, as Set may do, can invalidate it.
const FormProperty* FormNode::Find(std::u16string_view propertyName) const {
    for (const auto& p : properties) {
        if (!p.block && EqualsNoCase(p.name, propertyName)) return &p;
    }
    return nullptr;
}

// The counterpart of Find for BeginProperty blocks; a plain property of that name is passed over.
const FormProperty* FormNode::FindBlock(std::u16string_view blockName) const {
    for (const auto& p : properties) {
        if (p.block && EqualsNoCase(p.name, blockName)) return &p;
    }
    return nullptr;
}

// Replacing keeps the property's place in the list; a new one goes to the end. The name is not
// checked here: Format refuses one that could not be read back.
void FormNode::Set(std::u16string_view propertyName, FormValue value) {
    for (auto& p : properties) {
        if (!p.block && EqualsNoCase(p.name, propertyName)) {
            p.value = std::move(value);
            return;
        }
    }
    FormProperty p;
    p.name = std::u16string(propertyName);
    p.value = std::move(value);
    properties.push_back(std::move(p));
}

int16_t FormNode::Index() const {
    const FormProperty* p = Find(u"Index");
    auto index = p ? p->value.AsInteger() : std::nullopt;
    // Gives -1 both for no Index and for one that is no integer from 0 to 32767. The reader has
    // faulted on the latter, so after parsing -1 means the control is not in an array.
    return index && *index >= 0 && *index <= 32767 ? int16_t(*index) : int16_t(-1);
}

host::Result<FormFile> FormFile::Parse(std::string_view bytes, std::string_view fileName) {
    // The name is used for messages and is not opened, so bytes from memory can be parsed under
    // any name.
    return Reader(bytes, fileName).Run();
}

host::Result<FormFile> FormFile::ParseCode(std::string_view bytes, std::string_view fileName) {
    return Reader(bytes, fileName).RunCode();
}

host::Result<FormFile> FormFile::Read(const std::string& path) {
    // kMostFormFileBytes limits what is read; a failure here is reported as an error before any
    // parsing starts.
    auto bytes = platform::ReadRegularFile(platform::NativePath(path), kMostFormFileBytes);
    if (!bytes) {
        bool missing = bytes.error().code == ENOENT;
        const int32_t number = missing ? host::kErrFileNotFound : host::kErrPathFileAccess;
        // Any other failure than a missing file says what is wrong with it.
        return host::RuntimeError(
            number, host::StandardDescription(number) + u": " +
                        platform::Utf8ToUtf16(missing ? path : bytes.error().message));
    }
    // The path becomes the prefix of faults and warnings.
    return Parse(*bytes, path);
}

host::Result<std::string> FormFile::Format() const {
    // A new Writer each time, because its text and first error stay with it.
    return Writer().Run(*this);
}

host::Status FormFile::Write(const std::string& path) const {
    // The whole text is made before the file is touched, so a tree that cannot be written leaves
    // an existing file as it was.
    auto bytes = Format();
    if (!bytes) return bytes.error();
    auto written = platform::WriteFileAtomically(path, *bytes);
    if (!written) {
        return host::RuntimeError(host::kErrPathFileAccess,
                                  host::StandardDescription(host::kErrPathFileAccess) + u": " +
                                      platform::Utf8ToUtf16(written.error().message));
    }
    return {};
}

}  // namespace runtime
