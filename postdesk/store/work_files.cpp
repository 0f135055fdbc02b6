/*
 * Joins and converts work directory paths, and turns failures of the platform's file calls into
 * the run-time errors that Basic code expects.
 */
#include "postdesk/store/work_files.h"

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace postdesk {

std::string WorkFilePath(std::u16string_view workDirectory, std::u16string_view name) {
    return platform::NativePath(
        platform::Utf16ToUtf8(std::u16string(workDirectory) + std::u16string(name)));
}

host::Result<std::string> ReadFileBytes(const std::string& path) {
    platform::Result<std::string> bytes = platform::ReadWholeFile(path);
    // Code 2 alone becomes "File not found". Any other failure, such as a folder given as the
    // path, is reported as an access error.
    if (!bytes)
        return host::RuntimeError(bytes.error().code == 2 ? host::kErrFileNotFound
                                                          : host::kErrPathFileAccess);
    return std::move(*bytes);
}

host::AutomationError CreateError(int error) {
    return host::RuntimeError(error == ENOENT ? host::kErrPathNotFound : host::kErrPathFileAccess);
}

}  // namespace postdesk
