// Benchmarks that create components register them as users do, in a
// platform root of their own under the temporary folder, removed at exit,
// so that a run leaves the machine's registry alone.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"

namespace bench {

// A folder of the run's own under the temporary folder, made on the first
// call and removed at exit.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path().string() + "/desksuite-bench-XXXXXX";
        ::mkdtemp(f.data());
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return f;
    }();
    return folder;
}

// Loads the library at `relativePath` (from the benchmark's folder) and
// runs its DllRegisterServer in the current platform root; false when the
// library or its entry point is missing or the registration fails.
inline bool RegisterLibrary(const std::string& relativePath) {
    platform::HMODULE m =
        platform::LoadLibrary(platform::ExecutableDirectory() + "/" + relativePath);
    auto reg = reinterpret_cast<int32_t (*)()>(platform::GetProcAddress(m, "DllRegisterServer"));
    return reg && reg() == 0;
}

// Makes ScratchFolder() the platform root and registers the library there.
inline bool RegisterInOwnRoot(const std::string& relativePath) {
    ::setenv(platform::kRootVariable, ScratchFolder().c_str(), 1);
    return RegisterLibrary(relativePath);
}

}  // namespace bench
