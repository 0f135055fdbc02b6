// Where the platform keeps its state, and the path forms it accepts.
//
// Everything the stand-in operating system stores (the registry, the Windows
// folder with its private-profile files, the per-user settings) lives under
// one root folder: $DESKSUITE_ROOT when set, else $XDG_DATA_HOME/desksuite,
// else ~/.local/share/desksuite. The folders are made on first use.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kRootVariable = "DESKSUITE_ROOT";

// The root folder, read from the environment on every call so that a test can
// point it elsewhere.
std::string PlatformRoot();
// "<root>/windows": the folder where private-profile files without a folder
// of their own are kept.
std::string WindowsFolder();

// A path as the file system takes it: "\" becomes "/".
std::string NativePath(std::string_view path);
bool HasDirectory(std::string_view path);
std::string FileNamePart(std::string_view path);
std::string DirectoryPart(std::string_view path);
bool FileExists(const std::string& path);
// Makes the folder and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

// The file of the shared object or program that contains `address`.
std::string ModulePathOf(const void* address);
// The running program's file and folder.
std::string ExecutablePath();
std::string ExecutableDirectory();

}  // namespace platform
