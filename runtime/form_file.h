// Form files in the classic text format, as a tree that can be read, changed
// and written back.
//
// The format, line by line (CR LF, Windows-1252, spaces or tabs between the
// parts, names compared without regard to case):
//
//     VERSION 5.00
//     Object = "{GUID}#2.0#0"; "LIBRARY.OCX"          (any number, kept as written)
//     Begin VB.Form Form1
//        Caption         =   "Form1"                  (text: "" stands for one ")
//        BackColor       =   &H8000000F&              (hexadecimal, the last & optional)
//        ClientWidth     =   4680                     (number)
//        Enabled         =   0   'False               (' starts a comment)
//        BeginProperty Font {GUID}                    (a block of properties; the
//           Name            =   "MS Sans Serif"        GUID is optional; blocks nest)
//        EndProperty
//        Picture         =   "Form1.frx":0000         (a reference into the companion
//        Text            =   $"Form1.frx":0012         binary file, which is not read)
//        Begin VB.CommandButton Command1              (a control: program name, name;
//           Index           =   0                      Index makes it an array element)
//        End
//     End
//     Attribute VB_Name = "Form1"                    (attributes after the blocks)
//     Option Explicit                                (the code: every line kept as text)
//
// Reading checks the structure and stops at the first fault with error 321
// "Invalid file format" whose description names the file and the line
// ("Form1.frm:12: ..."): an unclosed or stray Begin / End / BeginProperty /
// EndProperty, a property line without a value or with text after it, an
// unterminated text, a carriage return anywhere but before the line feed
// that ends a line, a name twice in one block, a control name and index
// used twice in the file, a control array element beside a single control
// of the same name, an Index that is not 0 to 32767, blocks nested deeper
// than kMaxDepth. References into the companion file are kept in the tree
// (so writing puts them back) and reported in `warnings`, one per property.
//
// Writing produces the layout of the classic tools (three spaces a level,
// names padded to 16 columns, CR LF) and refuses, with error 380 "Invalid
// property value" naming the control and property, what the format cannot
// hold: a text with a line break or a character outside Windows-1252, an
// empty or malformed name, a word value that would read back as something
// else. Nothing is truncated or replaced.
//
// Threads: plain values; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors.h"

namespace runtime {

// The most bytes a form, module or project file may hold.
inline constexpr size_t kMostFormFileBytes = size_t{64} << 20;

// One property value as the file spells it.
struct FormValue {
    enum class Kind {
        Text,       // "..." : `text` is the text without quotes
        Number,     // 12, -1, 8.25, 1E3 : `text` is the number as written
        Hex,        // &H8000000F& : `hex` holds the value
        Reference,  // "Form1.frx":0000 or $"Form1.frx":0000 : `text` as written
        Word,       // anything else (True, a bare name) : `text` as written
    };
    Kind kind = Kind::Text;
    std::u16string text;
    uint32_t hex = 0;

    static FormValue OfText(std::u16string text) { return {Kind::Text, std::move(text), 0}; }
    static FormValue OfNumber(std::u16string text) { return {Kind::Number, std::move(text), 0}; }
    static FormValue OfInteger(long long value);
    // The shortest spelling that reads back as the same double; nullopt for
    // infinities and NaN, which the format cannot hold.
    static std::optional<FormValue> OfDouble(double value);
    static FormValue OfHex(uint32_t value) { return {Kind::Hex, {}, value}; }
    static FormValue OfWord(std::u16string text) { return {Kind::Word, std::move(text), 0}; }

    // A number or hexadecimal value that is a whole number in the range of
    // int32_t (hexadecimal values keep their bits); nullopt otherwise.
    std::optional<int32_t> AsInteger() const;
    // Any number or hexadecimal value.
    std::optional<double> AsDouble() const;
    // The value as the file spells it (quoted, &H...&, ...).
    std::u16string Spelling() const;

    friend bool operator==(const FormValue&, const FormValue&) = default;
};

// A property line, or a BeginProperty block (`block` true) with its own
// properties in `items`.
struct FormProperty {
    std::u16string name;
    FormValue value;  // unused for a block
    bool block = false;
    std::u16string guid;  // a block's type, as written after its name; may be empty
    std::vector<FormProperty> items;
    int line = 0;  // where it was read; 0 when made in code

    friend bool operator==(const FormProperty& a, const FormProperty& b) {
        return a.name == b.name && a.value == b.value && a.block == b.block && a.guid == b.guid &&
               a.items == b.items;
    }
};

// A Begin ... End block: the form, a control or a menu.
struct FormNode {
    std::u16string progId;  // "VB.Form", "VB.CommandButton", "Lib.Class", ...
    std::u16string name;
    std::vector<FormProperty> properties;  // in file order, blocks among them
    std::vector<FormNode> children;        // controls contained, in file order
    int line = 0;

    // A plain property by name (not a block), or null.
    const FormProperty* Find(std::u16string_view propertyName) const;
    // A block by name, or null.
    const FormProperty* FindBlock(std::u16string_view blockName) const;
    // Replaces the value of a plain property, or appends it.
    void Set(std::u16string_view propertyName, FormValue value);
    // The Index property: the element of a control array, -1 for none.
    int16_t Index() const;

    friend bool operator==(const FormNode& a, const FormNode& b) {
        return a.progId == b.progId && a.name == b.name && a.properties == b.properties &&
               a.children == b.children;
    }
};

struct FormAttribute {
    std::u16string name;
    FormValue value;
    friend bool operator==(const FormAttribute&, const FormAttribute&) = default;
};

struct FormFile {
    static constexpr int kMaxDepth = 64;
    static constexpr int32_t kInvalidFileFormat = 321;

    std::u16string version = u"5.00";
    std::vector<std::u16string> objects;  // the values of the Object lines
    FormNode root;
    std::vector<FormAttribute> attributes;
    std::vector<std::u16string> code;
    // What reading passed over ("Form1.frm:9: ..."); not written back.
    std::vector<std::string> warnings;

    // Reads a form file's bytes; `fileName` names the file in messages.
    static host::Result<FormFile> Parse(std::string_view bytes, std::string_view fileName);
    // Reads the bytes of a code file (a module or a class): an optional
    // header (a VERSION line, then BEGIN, property lines and END, kept in
    // `root.properties` with `root` otherwise empty; `version` stays empty
    // without one), the Attribute lines and the code. Faults as Parse.
    static host::Result<FormFile> ParseCode(std::string_view bytes, std::string_view fileName);
    // Reads a file: error 53 "File not found" when it is missing, 75
    // "Path/File access error" naming the file and the reason when it cannot
    // be read, is no regular file (a device, a FIFO, a folder: refused
    // without waiting) or holds more than kMostFormFileBytes.
    static host::Result<FormFile> Read(const std::string& path);
    // The file's bytes.
    host::Result<std::string> Format() const;
    // Writes the file so that a failure leaves any old file as it was
    // (error 75 when the system refuses).
    host::Status Write(const std::string& path) const;

    friend bool operator==(const FormFile& a, const FormFile& b) {
        return a.version == b.version && a.objects == b.objects && a.root == b.root &&
               a.attributes == b.attributes && a.code == b.code;
    }
};

}  // namespace runtime
