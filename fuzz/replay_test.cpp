// Replays every input of a fuzz target's checked-in corpus through the
// target's Check (fuzz/check.h), so each corpus file runs on every test run.
// FUZZ_CORPUS_DIR names the corpus and FUZZ_TARGET the target, which names
// the test ("runtime_form_file_fuzz.EveryCorpusInputKeepsThePromises"); the
// test main gives the test a fresh platform root, and the files of each
// input go to a folder inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/check.h"
#include "platform/paths.h"

namespace {

TEST(FUZZ_TARGET, EveryCorpusInputKeepsThePromises) {
    const std::string scratch = platform::PlatformRoot() + "/fuzz-files";
    ASSERT_TRUE(platform::MakeDirectories(scratch));
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), {});
        std::optional<std::string> broken = fuzzing::Check(input, scratch);
        EXPECT_FALSE(broken) << entry.path().filename() << ": " << broken.value_or("");
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no corpus in " << FUZZ_CORPUS_DIR;
}

}  // namespace
