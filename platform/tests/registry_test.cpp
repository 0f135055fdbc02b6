/*
 * Exercises the registry both through its static calls on the stored file and through RegistryTree
 * on its own. Tests that need a particular stored state write the text to Registry::FilePath() and
 * then read it with the ordinary calls, so parsing and lookup are covered together. Forked
 * children work on the same file as their parent, which makes them stand for other programs. Each
 * test counts on starting with an empty registry and therefore leaves its keys behind.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/atomic_file.h"

namespace platform {
namespace {

TEST(Registry, SetQueryEnumerateAndDelete) {
    ASSERT_TRUE(
        Registry::SetValue(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32", "", "/lib/a.so"));
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32",
                                   "ThreadingModel", "Both"));
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "CLSID\\{2}", "", "two"));

    // Key and value names are spelled here in another case than they were stored in, so these
    // lookups hold only if matching ignores case.
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "clsid\\{1}\\INPROCSERVER32", ""),
              "/lib/a.so");
    EXPECT_EQ(
        *Registry::QueryValue(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32", "threadingmodel"),
        "Both");
    // Only direct children are listed: InprocServer32 lies one level deeper, under {1}, and must
    // not appear.
    EXPECT_EQ(*Registry::EnumKeys(Hive::ClassesRoot, "CLSID"),
              (std::vector<std::string>{"{1}", "{2}"}));

    ASSERT_TRUE(
        Registry::DeleteValue(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ(
        Registry::QueryValue(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32", "ThreadingModel")
            .error()
            .code,
        kErrorFileNotFound);

    // Deleting {1} takes its subkey along, while the sibling {2} stays.
    ASSERT_TRUE(Registry::DeleteTree(Hive::ClassesRoot, "CLSID\\{1}"));
    EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, "CLSID\\{1}\\InprocServer32"));
    EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, "CLSID\\{2}"));
    // Deleting a key that is already gone is reported as a failure, not as a success with nothing
    // to do.
    EXPECT_FALSE(Registry::DeleteTree(Hive::ClassesRoot, "CLSID\\{1}"));
}

TEST(Registry, KeysWithoutValuesAndTheHivesStaySeparate) {
    // One Update carries edits to two hives. Programmable gets no value, so it is kept only if the
    // stored form also records empty keys.
    ASSERT_TRUE(Registry::Update([](RegistryTree& t) -> Status {
        t.Create(Hive::ClassesRoot, "A\\Programmable");
        t.Create(Hive::CurrentUser, "A").SetValue("x", "user");
        return {};
    }));
    EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, "A\\Programmable"));
    EXPECT_FALSE(Registry::KeyExists(Hive::LocalMachine, "A"));
    // A exists in this hive as the parent of Programmable, but x was set on the A of the other
    // hive.
    EXPECT_FALSE(Registry::QueryValue(Hive::ClassesRoot, "A", "x").ok());
    EXPECT_EQ(*Registry::QueryValue(Hive::CurrentUser, "A", "x"), "user");
}

TEST(Registry, TextRoundTripKeepsQuotesBackslashesAndLineBreaks) {
    RegistryTree tree;
    // Quotes, backslashes and line breaks all have a meaning in the text form, so each must be
    // escaped when written and restored when parsed. The quote in the name tests the same for
    // names.
    tree.Create(Hive::LocalMachine, "K").SetValue("na\"me", "C:\\dir\\\"x\"\r\nend");
    // Creating K again gives the existing key, so both values end up on it. An empty value under
    // the empty name must come back as present and empty, not as missing.
    tree.Create(Hive::LocalMachine, "K").SetValue("", "");
    Result<RegistryTree> back = RegistryTree::Parse(tree.Serialize(), "t");
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back->Find(Hive::LocalMachine, "K")->Value("na\"me"), "C:\\dir\\\"x\"\r\nend");
    EXPECT_EQ(*back->Find(Hive::LocalMachine, "K")->Value(""), "");
    EXPECT_EQ(back->Serialize(), tree.Serialize());
}

TEST(Registry, ValuesOfAHiveItselfSurviveTheNextWrite) {
    const std::string text =
        "[HKEY_CURRENT_USER]\n@=\"top\"\n\"Name\"=\"v\"\n\n[HKEY_CURRENT_USER\\Sub]\n\"x\"=\"1\"\n";
    // The first section names the hive itself, with no key below it; such values are reached
    // through the empty key path.
    ASSERT_TRUE(WriteFileAtomically(Registry::FilePath(), text));
    // The write touches another hive, yet the file holds all hives, so the values of
    // HKEY_CURRENT_USER must be carried through it.
    ASSERT_TRUE(Registry::SetValue(Hive::LocalMachine, "Other", "", "o"));
    EXPECT_EQ(*Registry::QueryValue(Hive::CurrentUser, "", ""), "top");
    EXPECT_EQ(*Registry::QueryValue(Hive::CurrentUser, "", "name"), "v");
    EXPECT_EQ(*Registry::QueryValue(Hive::CurrentUser, "Sub", "x"), "1");
    std::string stored = *ReadWholeFile(Registry::FilePath());
    Result<RegistryTree> back = RegistryTree::Parse(stored, "t");
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back->Find(Hive::CurrentUser, "")->Value("Name"), "v");
    // The stored text is already in the form Serialize gives, so parsing and serializing it
    // changes nothing.
    EXPECT_EQ(back->Serialize(), stored);
}

TEST(Registry, NamesFoldFullyOutsideAsciiAndStayApart) {
    ASSERT_TRUE(Registry::SetValue(Hive::CurrentUser, "Straße\\ÄRGER", "Größe", "1"));
    // Full folding turns ß into ss, so Straße and STRASSE are the same name even though their
    // lengths differ.
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, "STRASSE\\ärger"));
    EXPECT_EQ(*Registry::QueryValue(Hive::CurrentUser, "strasse\\Ärger", "GRÖSSE"), "1");
    // A single s is not the fold of ß, and in the next check Ä does not match a plain A: folding
    // removes case, not accents.
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, "Strase\\ÄRGER"));
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, "Straße\\ARGER"));
    // A malformed name is kept as it is and matches only itself.
    ASSERT_TRUE(Registry::SetValue(Hive::CurrentUser, "Bad\xC3", "", "x"));
    // The ASCII letter still folds, while the incomplete byte has to match exactly; \xC4 in the
    // next check is therefore another name.
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, "bad\xC3"));
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, "Bad\xC4"));
    // Names come back spelled as they were first written and in the order of creation, which is
    // why Straße stands before Bad.
    EXPECT_EQ(*Registry::EnumKeys(Hive::CurrentUser, ""),
              (std::vector<std::string>{"Straße", "Bad\xC3"}));
}

TEST(Registry, ASnapshotStaysAsItWasWhileLaterWritesLand) {
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "Snap", "", "before"));
    auto snapshot = Registry::Load();
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "Snap", "", "after"));
    // The snapshot was taken before the second write and must keep its own value, while a new
    // query sees the later one.
    EXPECT_EQ(*(*snapshot)->Find(Hive::ClassesRoot, "Snap")->Value(""), "before");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "Snap", ""), "after");
    // An edit that fails leaves the stored registry and what readers see alone.
    EXPECT_FALSE(Registry::Update([](RegistryTree& t) -> Status {
        // The tree is changed before the error is returned, so the test would notice if the
        // half-finished edit reached readers.
        t.Create(Hive::ClassesRoot, "Snap").SetValue("", "half done");
        return Error{kErrorInvalidData, "refused"};
    }));
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "Snap", ""), "after");
}

// Each file replaces the last with one of the same size at once, as quickly
// as another process could; every read must see the file of the moment even
// when the file system reuses an inode within one tick of its clock.
TEST(Registry, ReadsSeeEveryReplacementOfTheFile) {
    std::string path = Registry::FilePath();
    for (int i = 0; i < 20; ++i) {
        // The value runs a, b, c, a and so on: neighbouring files differ in content but never in
        // length, so the size cannot reveal a replacement.
        std::string value = std::string(1, static_cast<char>('a' + i % 3));
        ASSERT_TRUE(WriteFileAtomically(path, "[HKEY_CLASSES_ROOT\\K]\n@=\"" + value + "\"\n"));
        EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "K", ""), value) << "write " << i;
    }
}

TEST(Registry, ReadsSeeWhatAnotherProcessWrote) {
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "Shared", "", "mine"));
    // This read comes before the fork on purpose: whatever the parent keeps from it is out of date
    // once the child has written.
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "Shared", ""), "mine");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit so that it neither runs the rest of the test program nor flushes
    // output buffers copied from the parent. Its exit code tells whether the write worked.
    if (pid == 0) ::_exit(Registry::SetValue(Hive::ClassesRoot, "Shared", "", "theirs") ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "Shared", ""), "theirs");
}

// A [key] line naming a key `depth` levels below HKEY_CURRENT_USER.
std::string KeyLine(size_t depth) {
    // A depth of 2 gives [HKEY_CURRENT_USER\k\k]; a depth of 0 names the hive itself.
    std::string line = "[HKEY_CURRENT_USER";
    for (size_t i = 0; i < depth; ++i) line += "\\k";
    return line + "]\n";
}

TEST(Registry, AKeyAtTheDeepestLevelRoundTrips) {
    // This is the deepest level still accepted; kTooDeep below goes one further and must be
    // refused.
    const std::string text = KeyLine(kMaxKeyDepth) + "@=\"deep\"\n";
    Result<RegistryTree> tree = RegistryTree::Parse(text, "t");
    ASSERT_TRUE(tree) << tree.error().message;
    Result<RegistryTree> back = RegistryTree::Parse(tree->Serialize(), "t");
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->Serialize(), tree->Serialize());
}

const std::string kTooDeep = "; c\n" + KeyLine(kMaxKeyDepth + 1);

struct DamagedCase {
    const char* text;
    int line;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << "line " << c.line;
}

class DamagedRegistry : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRegistry, NamesFileAndLineAndKeepsTheStoredFile) {
    std::string path = Registry::FilePath();
    ASSERT_TRUE(WriteFileAtomically(path, GetParam().text));

    auto tree = Registry::Load();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().code, kErrorInvalidData);
    // The message must contain the path and line joined by colons, such as path:3: for the
    // unquoted value.
    EXPECT_NE(tree.error().message.find(path + ":" + std::to_string(GetParam().line) + ":"),
              std::string::npos)
        << tree.error().message;

    // A write has to refuse a file it cannot parse; replacing it would destroy the entries that
    // are still readable in it.
    EXPECT_FALSE(Registry::SetValue(Hive::ClassesRoot, "New", "", "v"));
    EXPECT_EQ(*ReadWholeFile(path), GetParam().text);
}

// Each number is the line of the fault, not of the section it is in: in the first case two good
// lines come before the bad one, so it is 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRegistry,
    ::testing::Values(DamagedCase{"[HKEY_CLASSES_ROOT\\A]\n@=\"ok\"\n\"x\"=unquoted\n", 3},
                      DamagedCase{"@=\"outside\"\n", 1}, DamagedCase{"; c\n[HKEY_NOWHERE\\A]\n", 2},
                      DamagedCase{"[HKEY_CLASSES_ROOT\\A\n", 1},
                      DamagedCase{"[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"unterminated\n", 2},
                      DamagedCase{kTooDeep.c_str(), 2}));

TEST(Registry, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot, "Keep", "", "old"));
    std::string before = *ReadWholeFile(Registry::FilePath());

    testing::FailWritesAfter(10);
    Status s = Registry::SetValue(Hive::ClassesRoot, "Lost", "", std::string(4000, 'x'));
    // Failing is switched off before anything is checked, so the reads below and the later tests
    // work normally.
    testing::FailWritesAfter(-1);

    EXPECT_FALSE(s);
    EXPECT_EQ(*ReadWholeFile(Registry::FilePath()), before);
    // A failed write must also clear away its temporary file, recognised by .tmp. in the name.
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(Registry::FilePath()).parent_path()))
        EXPECT_EQ(e.path().string().find(".tmp."), std::string::npos) << e.path();
}

// Each child adds its keys one by one to the same file. If two writers could read the same state
// and both store it, one would erase the other's key; all 6 × 15 = 90 keys must be there at the
// end.
TEST(Registry, ConcurrentWritersFromSeveralProcessesAllLand) {
    constexpr int kProcesses = 6, kKeysEach = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child exits inside this branch, so it never goes on to fork children of its own.
            for (int k = 0; k < kKeysEach; ++k) {
                std::string key = "P" + std::to_string(p) + "\\K" + std::to_string(k);
                if (!Registry::SetValue(Hive::ClassesRoot, key, "", "v")) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p) {
        Result<std::vector<std::string>> keys =
            Registry::EnumKeys(Hive::ClassesRoot, "P" + std::to_string(p));
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->size(), static_cast<size_t>(kKeysEach));
    }
}

}  // namespace
}  // namespace platform
