// The files of the work directory and the run-time errors of reading and
// making them, as every part of the mail control reports them.
#pragma once

#include <string>
#include <string_view>

#include "host/errors.h"

namespace postdesk {

// The native path of `name` in `workDirectory` (which ends with "\").
std::string WorkFilePath(std::u16string_view workDirectory, std::u16string_view name);

// The whole of the file at the native `path`; fails with "File not found"
// (53) when it does not exist and "Path/File access error" (75) when it
// cannot be read.
host::Result<std::string> ReadFileBytes(const std::string& path);

// The error for a file or folder that could not be made, from its errno:
// "Path not found" (76) when a folder on its path is missing, else
// "Path/File access error" (75).
host::AutomationError CreateError(int error);

}  // namespace postdesk
