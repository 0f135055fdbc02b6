/*
 * Finds the platform's folders from the environment, splits and normalises paths, and locates
 * running code. The string helpers accept both slashes, while the functions that touch the file
 * system first convert backslashes with NativePath.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::string PlatformRoot() {
    // A variable that is set but empty counts as unset, here and for the fallbacks below.
    if (const char* root = std::getenv(kRootVariable); root && *root) return root;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/desksuite";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/desksuite";
}

std::string WindowsFolder() {
    return PlatformRoot() + "/windows";
}

std::string NativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool HasDirectory(std::string_view path) {
    return path.find_first_of("/\\") != std::string_view::npos;
}

std::string FileNamePart(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryPart(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos) return ".";
    // For "/x" the part before the slash is empty, so the root is named explicitly.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool FileExists(const std::string& path) {
    struct stat st;
    // Only regular files count; a folder gives false.
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(NativePath(path), ec);
    // The final check decides the result, so a folder that was already there counts as success.
    return std::filesystem::is_directory(NativePath(path), ec);
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    auto abs = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : abs.lexically_normal().string();
}

std::string ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExecutableDirectory() {
    // If the link can't be read, ExecutablePath is empty and DirectoryPart turns that into ".".
    return DirectoryPart(ExecutablePath());
}

}  // namespace platform
