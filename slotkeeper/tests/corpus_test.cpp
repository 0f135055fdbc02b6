// Replays every input of the checked-in fuzz corpus through GetVars with the
// fuzz target's checks, so each corpus file runs on every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "slotkeeper/fuzz/get_vars_input.h"

namespace slotkeeper {
namespace {

TEST(FuzzCorpus, EveryInputKeepsThePromisesOfGetVars) {
    ASSERT_TRUE(platform::MakeDirectories(platform::PlatformRoot()));
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SLOTKEEPER_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), {});
        std::optional<std::string> broken = fuzz::CheckGetVars(input, platform::PlatformRoot());
        EXPECT_FALSE(broken) << entry.path().filename() << ": " << broken.value_or("");
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no corpus in " << SLOTKEEPER_CORPUS_DIR;
}

}  // namespace
}  // namespace slotkeeper
