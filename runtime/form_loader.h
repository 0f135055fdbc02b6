// The standard controls by their classic programmatic names, and forms read
// from and written to form files (runtime/form_file.h).
//
// Loading sets the form's own properties (Caption, ClientWidth,
// ClientHeight, ClientLeft, ClientTop, BackColor, BorderStyle, KeyPreview,
// Font), adds each control of a known class with its properties, menus with
// theirs (and a menu array's Index; a block of another class inside a menu
// is left out), each registered component control (runtime/hosted.h) with the
// container's properties (Left, Top, Width, Height, Index, TabIndex, Tag,
// Visible) and the rest given to its IPersistPropertyBag::Load (texts,
// numbers, True / False, and BeginProperty blocks as nested bags, such as
// fonts; "Object.<name>" for a property of the control's own that the
// container's hides), and for a class not registered here, or a control
// that refuses its properties, a Placeholder that keeps the control's whole
// block. What cannot be applied is reported, never dropped
// silently: a placeholder, a property a control does not have, a value it
// refuses or does not read, a reference into the companion file, each as
// one warning naming the file and line. Properties of the form that are not applied, the Object
// lines, the attributes and the code stay in LoadedForm::rest, which saving
// writes back.
//
// Saving writes each control's properties that differ from a new control's,
// in name order, its font when it differs from the form's, the controls
// inside containers inside their blocks, placeholders as they were read, and
// the menus last. A component control's block is named by its class's
// programmatic name without the version and holds the container's
// properties, then what IPersistPropertyBag::Save writes, in that order.
//
// Threads: the form's thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "host/errors.h"
#include "runtime/form.h"
#include "runtime/form_file.h"

namespace runtime {

inline constexpr int32_t kErrInvalidClassString = 711;  // "Invalid class string"
inline constexpr int32_t kErrNameInUse = 727;           // a control of that name exists

// Adds a standard control by its programmatic name ("VB.CommandButton",
// case ignored). Error 711 naming the class when no standard control has that
// name; otherwise the errors of Form::Add.
host::Result<Control*> AddStandardControl(Form& form, std::u16string_view progId,
                                          std::u16string name, int16_t index = -1,
                                          Control* container = nullptr);
// The programmatic name of a control of a standard class, or of the class a
// placeholder stands for; empty for any other control.
std::u16string ProgIdOf(const Control& control);

// The members of a standard control for automation, from the same table:
// its own properties (Caption, Text, Value, ...) and, for list and combo
// boxes, ListCount, ListIndex, List(index), AddItem(item[, index]),
// RemoveItem(index) and Clear. Identifiers start at kStandardDispIdBase.
inline constexpr host::DISPID kStandardDispIdBase = 0x40020000;
std::optional<host::DISPID> StandardMemberId(const Control& control, std::u16string_view name);
// The same members as type information (the class's properties, then the
// list members), one description a class; null for a control of no
// standard class.
const host::InterfaceInfo* StandardInterface(const Control& control);
// Gets, puts or calls the member; error 438 "Object doesn't support this
// property or method" for an identifier or a kind of call it does not have,
// 450 for the wrong number of arguments. `args` in declared order.
host::Result<host::Variant> InvokeStandardMember(Control& control, host::DISPID id, uint16_t flags,
                                                 std::span<const host::Variant> args);

struct LoadedForm {
    std::vector<std::string> warnings;
    // The file without its controls and menus: what saving needs besides the
    // form.
    FormFile rest;
};

// Reads a form file into a form that has no controls yet (error 5 "Invalid
// procedure call or argument" otherwise). Errors of FormFile::Read; the form
// is unchanged when reading fails.
host::Result<LoadedForm> LoadFormFile(Form& form, const std::string& path);
// Writes the form; `rest` (from LoadFormFile) supplies the VERSION line,
// Object lines, the form's other properties, attributes and code. Errors of
// FormFile::Write, and for a component control whose class has no
// programmatic name, that fails to save, or that saves a value the file
// cannot hold (380), an error naming the control; an old file stays as it
// was on failure.
host::Status SaveFormFile(Form& form, const std::string& path, const FormFile* rest = nullptr);

}  // namespace runtime
