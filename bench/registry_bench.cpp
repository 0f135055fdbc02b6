// The registry as it grows: a read, a write and the creation of a registered
// class by name with 10, 1,000 and 10,000 other classes registered under
// HKEY_CLASSES_ROOT\CLSID. The larger registries are measured against the
// smallest (the cost of a read or a creation should hardly grow), and a
// write against writing the same bytes to a temporary file, flushing it and
// renaming it over another, which any whole-file store has to do.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "host/classes.h"
#include "own_root.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ratio.h"

namespace {

using platform::Hive;
using platform::Registry;

std::string FillerKey(int64_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "CLSID\\{%08llX-0000-4000-8000-000000000000}",
                  static_cast<unsigned long long>(i));
    return name;
}

// Makes the platform root of the registry with `classes` classes and the
// test component registered, once per size, and makes it the current one.
// The roots are removed at exit.
bool UseRegistryOfSize(int64_t classes) {
    static std::map<int64_t, bool> made;
    std::string root = bench::ScratchFolder() + "/" + std::to_string(classes);
    ::setenv(platform::kRootVariable, root.c_str(), 1);
    if (auto it = made.find(classes); it != made.end()) return it->second;
    bool ok = bench::RegisterLibrary("../lib/probe.dll") &&
              Registry::Update([&](platform::RegistryTree& tree) {
                  for (int64_t i = 0; i < classes; ++i)
                      tree.Create(Hive::ClassesRoot, FillerKey(i))
                          .SetValue("", "Filler class " + std::to_string(i));
                  return platform::Status();
              });
    made[classes] = ok;
    return ok;
}

void BM_Registry_Read(benchmark::State& state) {
    if (!UseRegistryOfSize(state.range(0))) return state.SkipWithError("cannot fill the registry");
    std::string key = FillerKey(state.range(0) / 2);
    for (auto _ : state) {
        platform::Result<std::string> v = Registry::QueryValue(Hive::ClassesRoot, key, "");
        if (!v) return state.SkipWithError("the value is missing");
        benchmark::DoNotOptimize(v->data());
    }
}
BENCHMARK(BM_Registry_Read)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_Registry_CreateObject(benchmark::State& state) {
    if (!UseRegistryOfSize(state.range(0))) return state.SkipWithError("cannot fill the registry");
    for (auto _ : state) {
        host::Result<host::ComPtr<host::IDispatch>> made = host::CreateObject(u"ProbeLib.Probe");
        if (!made) return state.SkipWithError("cannot create the test component");
    }
}
BENCHMARK(BM_Registry_CreateObject)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

// One value changed, back and forth between two of the same length.
void BM_Registry_Write(benchmark::State& state) {
    if (!UseRegistryOfSize(state.range(0))) return state.SkipWithError("cannot fill the registry");
    std::string key = FillerKey(0);
    int64_t n = 0;
    for (auto _ : state) {
        if (!Registry::SetValue(Hive::ClassesRoot, key, "", ++n % 2 ? "odd" : "even"))
            return state.SkipWithError("cannot write");
    }
}
BENCHMARK(BM_Registry_Write)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

// The registry's bytes written to a temporary file beside a copy of it,
// flushed and renamed over the copy.
void BM_Baseline_WriteFile(benchmark::State& state) {
    if (!UseRegistryOfSize(state.range(0))) return state.SkipWithError("cannot fill the registry");
    platform::Result<std::string> bytes = platform::ReadWholeFile(Registry::FilePath());
    if (!bytes) return state.SkipWithError("cannot read the registry");
    std::string target = Registry::FilePath() + ".copy", temp = target + ".tmp";
    for (auto _ : state) {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 &&
                  ::write(fd, bytes->data(), bytes->size()) == static_cast<ssize_t>(bytes->size());
        ok = fd >= 0 && ::fsync(fd) == 0 && ::close(fd) == 0 && ok;
        if (!ok || ::rename(temp.c_str(), target.c_str()) != 0)
            return state.SkipWithError("cannot write the copy");
    }
}
BENCHMARK(BM_Baseline_WriteFile)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_Registry_Read/1000/real_time", "BM_Registry_Read/10/real_time", 20},
         {"BM_Registry_Read/10000/real_time", "BM_Registry_Read/10/real_time", 20},
         {"BM_Registry_CreateObject/1000/real_time", "BM_Registry_CreateObject/10/real_time", 20},
         {"BM_Registry_CreateObject/10000/real_time", "BM_Registry_CreateObject/10/real_time", 20},
         {"BM_Registry_Write/10/real_time", "BM_Baseline_WriteFile/10/real_time", 2},
         {"BM_Registry_Write/1000/real_time", "BM_Baseline_WriteFile/1000/real_time", 2},
         {"BM_Registry_Write/10000/real_time", "BM_Baseline_WriteFile/10000/real_time", 2}});
}
