// Reading a project file and the component files it lists into the
// environment.
#include "runtime/ide/project_file.h"

#include <cerrno>
#include <optional>

#include "host/errors.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/form_file.h"
#include "runtime/ide/environment.h"

namespace ide {

namespace {

using platform::EqualsNoCase;

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

platform::Error Damaged(const std::string& file, int line, const std::string& what) {
    return {host::kErrInvalidFileFormat, file + ":" + std::to_string(line) + ": " + what};
}

// Strips spaces and tabs only, so a carriage return must be removed before the call. The result is
// a view into the caller's text and must not outlive it.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The length is compared first because the subtraction is unsigned: a two-character text
    // against ".vbp" would otherwise wrap to a huge offset.
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A component file, read and ready to be put into a project.
struct ComponentFile {
    ComponentType type;
    // Taken from the file's contents, not from the project file's entry; duplicates are judged by
    // it.
    std::u16string name;
    std::string path;
    // Install moves `code` out of this and then still reads `root` for the controls.
    runtime::FormFile file;
};

// The file's bytes: 53 when it is missing, 75 when it cannot be read, is no
// regular file or is larger than kMostFileBytes; `where` ("Project1.vbp:7: ")
// names what listed it.
platform::Result<std::string> ReadBytes(const std::string& path, const std::string& where) {
    auto bytes = platform::ReadRegularFile(platform::NativePath(path), kMostFileBytes);
    if (bytes) return std::move(*bytes);
    // Only ENOENT counts as missing. Every other failure, the size limit included, becomes 75 and
    // carries the reader's own message in place of the path.
    bool missing = bytes.error().code == ENOENT;
    int32_t number = missing ? host::kErrFileNotFound : host::kErrPathFileAccess;
    // Any other failure than a missing file says what is wrong with it.
    return platform::Error{number, where + Utf8(host::StandardDescription(number)) + ": " +
                                       (missing ? path : bytes.error().message)};
}

// The designer's type by the class of the file's outermost block.
std::optional<ComponentType> DesignerType(std::u16string_view progId) {
    if (EqualsNoCase(progId, u"VB.Form")) return ComponentType::VBForm;
    if (EqualsNoCase(progId, u"VB.MDIForm")) return ComponentType::VBMDIForm;
    if (EqualsNoCase(progId, u"VB.PropertyPage")) return ComponentType::PropPage;
    if (EqualsNoCase(progId, u"VB.UserControl")) return ComponentType::UserControl;
    if (EqualsNoCase(progId, u"VB.UserDocument")) return ComponentType::DocObject;
    return std::nullopt;
}

// The VB_Name attribute's text, or nullopt.
std::optional<std::u16string> VbName(const runtime::FormFile& file) {
    // The first VB_Name holding a non-empty text wins; one with another kind of value or an empty
    // text is passed over and the search goes on.
    for (const auto& attribute : file.attributes) {
        if (EqualsNoCase(attribute.name, u"VB_Name") &&
            attribute.value.kind == runtime::FormValue::Kind::Text && !attribute.value.text.empty())
            return attribute.value.text;
    }
    return std::nullopt;
}

platform::Result<ComponentFile> ReadDesignerFile(const std::string& path,
                                                 const std::string& where) {
    auto bytes = ReadBytes(path, where);
    if (!bytes) return bytes.error();
    auto file = runtime::FormFile::Parse(*bytes, path);
    if (!file) return FromHost(file.error());
    auto type = DesignerType(file->root.progId);
    if (!type) {
        return Damaged(
            path, file->root.line,
            "Begin " + Utf8(file->root.progId) +
                " is not a form, MDI form, property page, user control or user document");
    }
    // Without a usable VB_Name the name on the outermost Begin line serves. It is copied out here,
    // before the next statement moves the file away.
    std::u16string name = VbName(*file).value_or(file->root.name);
    return ComponentFile{*type, std::move(name), path, std::move(*file)};
}

platform::Result<ComponentFile> ReadCodeFile(ComponentType type, const std::string& path,
                                             const std::string& where) {
    auto bytes = ReadBytes(path, where);
    if (!bytes) return bytes.error();
    auto file = runtime::FormFile::ParseCode(*bytes, path);
    if (!file) return FromHost(file.error());
    auto name = VbName(*file);
    if (!name) return Damaged(path, 1, "the file has no Attribute VB_Name");
    return ComponentFile{type, std::move(*name), path, std::move(*file)};
}

// One plain property of the file as the environment keeps it.
PropertyValue ValueOf(const runtime::FormValue& value) {
    using Kind = runtime::FormValue::Kind;
    switch (value.kind) {
        case Kind::Text: return value.text;
        case Kind::Number:
            // Whole numbers are tried first so that they stay integers; a number neither
            // conversion accepts is kept as its text rather than lost.
            if (auto whole = value.AsInteger()) return *whole;
            if (auto number = value.AsDouble()) return *number;
            return value.text;
        // Keeps the 32-bit pattern, so values with the top bit set turn negative: 0x8000000F
        // becomes -2147483633.
        case Kind::Hex: return static_cast<int32_t>(value.hex);
        case Kind::Reference:
        case Kind::Word: return value.Spelling();
    }
    return value.text;
}

// Places the children of `node`, not `node` itself, so a call with the file's root and a null
// container fills the designer's top level. Each control is added before its own children because
// they need it as their container. The first failure stops the walk and leaves the controls placed
// so far; Install clears them by removing the project.
platform::Status AddControls(Designer& designer, const runtime::FormNode& node,
                             VBControl* container, const std::string& path) {
    for (const runtime::FormNode& child : node.children) {
        std::vector<std::pair<std::u16string, PropertyValue>> properties;
        for (const auto& property : child.properties) {
            if (!property.block) properties.emplace_back(property.name, ValueOf(property.value));
        }
        auto control = designer.AddControl(child.progId, child.name, child.Index(), container,
                                           std::move(properties));
        // The designer's message is kept, but its number is replaced by 321 and the position of
        // the control's block is put in front.
        if (!control) return Damaged(path, child.line, control.error().message);
        if (auto inner = AddControls(designer, child, control->get(), path); !inner) return inner;
    }
    return {};
}

// The project's own file: its name and the components it lists, read.
struct ProjectFile {
    std::u16string name = u"Project1";
    std::vector<ComponentFile> components;
};

platform::Result<ProjectFile> ReadProjectFile(const std::string& path) {
    auto bytes = ReadBytes(path, "");
    if (!bytes) return bytes.error();
    const std::string folder = platform::DirectoryPart(platform::NativePath(path));
    // Joins a listed name to the project file's folder: "Form1.frm" listed by "work/Project1.vbp"
    // becomes "work/Form1.frm". A project path with no folder part leaves the name relative to the
    // current directory.
    auto resolve = [&](std::u16string_view listed) {
        std::string relative = platform::NativePath(Utf8(listed));
        return folder.empty() ? relative : folder + "/" + relative;
    };
    ProjectFile project;
    // Every entry, key and value below is a view into this string, so it has to stay unchanged
    // through the loop.
    std::u16string text = platform::AnsiToUtf16(*bytes);
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find(u'\n', start);
        std::u16string_view raw =
            std::u16string_view(text).substr(start, end == text.npos ? text.npos : end - start);
        // A last line without a line feed moves `start` to the end of the text, which finishes the
        // loop after that line is handled.
        start = end == text.npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == u'\r') raw.remove_suffix(1);
        std::u16string_view entry = Trim(raw);
        if (entry.empty()) continue;
        if (entry.front() == u'[') break;
        const std::string where = path + ":" + std::to_string(line) + ": ";
        size_t equals = entry.find(u'=');
        // The entry is already trimmed, so an equals sign at position 0 means an empty key.
        if (equals == entry.npos || equals == 0)
            return Damaged(path, line, "expected Key=Value, found \"" + Utf8(entry) + "\"");
        std::u16string_view key = Trim(entry.substr(0, equals));
        std::u16string_view value = Trim(entry.substr(equals + 1));

        // Begins as a failure; a branch that reads a file replaces it, and the others return or
        // continue before it is tested.
        platform::Result<ComponentFile> component = platform::Error{};
        if (EqualsNoCase(key, u"Name")) {
            // The length test refuses a lone quote, which would otherwise count as both the
            // opening and the closing one. When Name occurs more than once, the last one stands.
            if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
                return Damaged(path, line, "the project's Name is not a quoted text");
            project.name = std::u16string(value.substr(1, value.size() - 2));
            if (project.name.empty()) return Damaged(path, line, "the project's Name is empty");
            continue;
        } else if (EqualsNoCase(key, u"Form") || EqualsNoCase(key, u"UserControl") ||
                   EqualsNoCase(key, u"PropertyPage") || EqualsNoCase(key, u"UserDocument")) {
            if (value.empty()) return Damaged(path, line, Utf8(key) + "= names no file");
            component = ReadDesignerFile(resolve(value), where);
        } else if (EqualsNoCase(key, u"Module") || EqualsNoCase(key, u"Class")) {
            // For "Module1; Module1.bas" the part after the first semicolon is the file. The part
            // before it must be present but is not used further: the component's name comes from
            // VB_Name.
            size_t semicolon = value.find(u';');
            if (semicolon == value.npos || Trim(value.substr(0, semicolon)).empty() ||
                Trim(value.substr(semicolon + 1)).empty())
                return Damaged(path, line, Utf8(key) + "= needs a name and a file: Name; File");
            component = ReadCodeFile(EqualsNoCase(key, u"Module") ? ComponentType::StdModule
                                                                  : ComponentType::ClassModule,
                                     resolve(Trim(value.substr(semicolon + 1))), where);
        } else {
            continue;  // settings the environment does not model
        }
        if (!component) return component.error();
        // Names are compared without regard to case, so "Form1" and "FORM1" clash. The check needs
        // the name from inside the file, so it can only follow the read; the error points at the
        // later entry.
        for (const auto& other : project.components) {
            if (EqualsNoCase(other.name, component->name))
                return Damaged(path, line, "a second component named " + Utf8(component->name));
        }
        project.components.push_back(std::move(*component));
    }
    return project;
}

// Puts what was read into the environment; takes the project out again when
// a control cannot be placed.
platform::Result<std::shared_ptr<VBProject>> Install(Vbe& vbe, ProjectFile read,
                                                     const std::string& path) {
    // The environment is first changed here, after all files have been read, so a read failure
    // needs no undoing.
    auto project = vbe.VBProjects().Add(read.name);
    if (!project) return project.error();
    (*project)->SetFileName(path);
    for (ComponentFile& c : read.components) {
        auto component = (*project)->VBComponents().Add(c.type, c.name, std::move(c.file.code));
        // A component that could not be added takes the same path as a control that could not be
        // placed, so both end in the removal below.
        platform::Status placed =
            component ? platform::Status() : platform::Status(component.error());
        if (placed) {
            (*component)->SetFileName(c.path);
            // Components without a designer give null here and get no controls.
            if (Designer* designer = (*component)->Designer())
                placed = AddControls(*designer, c.file.root, nullptr, c.path);
        }
        // Removing the project also takes out the components added in earlier rounds. The result
        // of the removal is ignored so that the caller gets the error that caused it.
        if (!placed) {
            (void)vbe.VBProjects().Remove(**project);
            return placed.error();
        }
    }
    return project;
}

}  // namespace

// The extension, in either case, picks the reader. Anything other than .vbp, .bas and .cls goes to
// the designer reader, which decides by the outermost block and not by the extension.
platform::Result<std::shared_ptr<VBProject>> OpenProject(Vbe& vbe, const std::string& path) {
    if (EndsWithNoCase(path, ".vbp")) {
        auto read = ReadProjectFile(path);
        if (!read) return read.error();
        return Install(vbe, std::move(*read), path);
    }
    platform::Result<ComponentFile> component = platform::Error{};
    if (EndsWithNoCase(path, ".bas")) {
        component = ReadCodeFile(ComponentType::StdModule, path, "");
    } else if (EndsWithNoCase(path, ".cls")) {
        component = ReadCodeFile(ComponentType::ClassModule, path, "");
    } else {
        component = ReadDesignerFile(path, "");
    }
    if (!component) return component.error();
    // Keeps the default project name of ProjectFile, and from here a single component is
    // installed, and undone on failure, just like a listed one.
    ProjectFile single;
    single.components.push_back(std::move(*component));
    return Install(vbe, std::move(single), "");
}

}  // namespace ide
