// The fuzz target ide_project_fuzz (fuzz/check.h): a project file and the
// component files it lists, over arbitrary bytes, opened in a new
// development environment.
//
// An input is a bundle of files. The bytes up to the first marker line are
// the project file Project1.vbp; a marker line "--- NAME" (LF or CR LF
// after it) starts the file NAME, which holds the bytes up to the next
// marker. NAME is a relative path of letters, digits and "_.- ", its parts
// separated by "/" or "\"; an input with any other name is passed over.
// Files that no marker starts are simply missing.
//
// A run reads only files it wrote: an input whose project file could name
// something outside its folder (a "..", or "/" or "\" right after anything
// other than a name character, such as "=/dev/zero" or "; C:\x") is passed
// over, so the fuzzer never opens the machine's own files, devices or
// pipes.
//
// Every open must keep these promises: it succeeds, or fails with error 53
// "File not found", 75 "Path/File access error" or 321 "Invalid file
// format", and then adds no project and leaves the active one as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "host/errors.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "runtime/form_file.h"
#include "runtime/ide/project_file.h"

namespace {

struct BundleFile {
    std::string name;
    std::string_view bytes;
};

bool NameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == ' ';
}

// The name as a path below the bundle's folder ("\" becomes "/"), or
// nothing for a name the bundle does not allow.
std::optional<std::string> RelativePath(std::string_view name) {
    std::string path;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : '/';
        if (c != '/' && c != '\\') {
            if (!NameCharacter(c)) return std::nullopt;
            part += c;
            continue;
        }
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        path += (path.empty() ? "" : "/") + part;
        part.clear();
    }
    return path;
}

// The bundle's files, the project file first; nothing when a name is not
// allowed.
std::optional<std::vector<BundleFile>> SplitBundle(std::string_view input) {
    std::vector<BundleFile> files{{"Project1.vbp", {}}};
    size_t start = 0;
    size_t at = 0;
    auto close = [&](size_t end) { files.back().bytes = input.substr(start, end - start); };
    while (at < input.size()) {
        size_t eol = input.find('\n', at);
        const size_t next = eol == std::string_view::npos ? input.size() : eol + 1;
        std::string_view line = input.substr(at, next - at);
        if (line.starts_with("--- ")) {
            close(at);
            std::string_view name = line.substr(4);
            if (name.ends_with('\n')) name.remove_suffix(1);
            if (name.ends_with('\r')) name.remove_suffix(1);
            std::optional<std::string> path = RelativePath(name);
            if (!path) return std::nullopt;
            files.push_back({*path, {}});
            start = next;
        }
        at = next;
    }
    close(input.size());
    return files;
}

// True when the project file's text could name a file outside its folder.
bool ReachesOutside(std::string_view project) {
    if (project.find("..") != std::string_view::npos) return true;
    for (size_t i = 0; i < project.size(); ++i) {
        if (project[i] != '/' && project[i] != '\\') continue;
        if (i == 0 || !NameCharacter(project[i - 1]) || project[i - 1] == ' ') return true;
    }
    return false;
}

}  // namespace

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string& scratch) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    std::optional<std::vector<BundleFile>> files = SplitBundle(bytes);
    if (!files || ReachesOutside(files->front().bytes)) return std::nullopt;

    // Each input gets a fresh folder: files of an earlier input must not
    // answer for the missing ones of this.
    const std::string folder = scratch + "/project";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    for (const BundleFile& file : *files) {
        const std::string path = folder + "/" + file.name;
        // A name used both as a file and as a folder: not a bundle.
        if (!platform::MakeDirectories(platform::DirectoryPart(path)) ||
            !platform::WriteFileAtomically(path, file.bytes))
            return std::nullopt;
    }

    ide::Vbe vbe{{}};
    platform::Result<std::shared_ptr<ide::VBProject>> opened =
        ide::OpenProject(vbe, folder + "/Project1.vbp");
    if (opened) return std::nullopt;
    const long number = opened.error().code;
    if (number != host::kErrFileNotFound && number != host::kErrPathFileAccess &&
        number != runtime::FormFile::kInvalidFileFormat)
        return "opening failed with error " + std::to_string(number) + ": " +
               opened.error().message;
    if (vbe.VBProjects().Count() != 0 || vbe.ActiveVBProject())
        return std::string("a project that failed to open was added");
    return std::nullopt;
}

}  // namespace fuzzing
