// Opens projects in the development environment from their files: a project
// file (.vbp) and the components it lists, or one component file.
//
// The project file is text (CR LF or LF, Windows-1252), one `Key=Value` a
// line; section lines `[...]` end the part that is read. These keys add
// components, in the order of the file, with paths relative to the project
// file's folder ("\" or "/" between names):
//
//     Form=Form1.frm                          (also MDI forms: the file says which)
//     Module=Module1; Module1.bas             (name; file)
//     Class=Class1; Class1.cls                (name; file)
//     UserControl=UserControl1.ctl
//     PropertyPage=Page1.pag
//     UserDocument=Doc1.dob
//     Name="Project1"                         (the project's name; "Project1" without it)
//
// Other keys (Type, Reference, Object, Startup, ...) are passed over.
//
// Forms, MDI forms, user controls, property pages and user documents are read
// with the run time's form-file reader (runtime/form_file.h): their controls,
// control arrays, nested containers and menus become the designer's controls
// with every plain property of the file (numbers, flags, texts, references
// into the companion binary file as written; property blocks such as Font are
// left out), and the code after the attributes becomes the code module's
// lines. The component's name is its VB_Name attribute. Modules and classes
// are code files: a class's header (VERSION 1.0 CLASS, BEGIN ... END) and the
// Attribute lines at the top are read, the rest is the code module's lines.
//
// Only regular files of at most kMostFileBytes are read: a name that leads
// to a device, a FIFO or a folder, or to a larger file, fails before the
// reader waits for it or holds more than that.
//
// Failures: error 53 "File not found" naming the missing file (and the project
// file's line that lists it), 75 "Path/File access error" naming a file that
// cannot be read, is no regular file or is too large, 321 "Invalid file
// format" for damaged input; every message starts with the file and the line
// ("Project1.vbp:7: ..."). Nothing is added to the environment unless the
// whole project reads.
//
// Threads: as the environment, the thread that made it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ide/vbe.h"
#include "platform/result.h"
#include "runtime/form_file.h"

namespace ide {

// The most bytes a project file or a component file may hold.
inline constexpr size_t kMostFileBytes = runtime::kMostFormFileBytes;

// Opens a project file (.vbp) or, for any other file, a project named
// "Project1" holding that one component (.frm, .ctl, .pag, .dob by the form
// reader; .bas a module; .cls a class). The project becomes the active one;
// the projects' ItemAdded and the components' ItemAdded are raised.
platform::Result<std::shared_ptr<VBProject>> OpenProject(Vbe& vbe, const std::string& path);

}  // namespace ide
