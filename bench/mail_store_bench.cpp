// The mail store on folders of 10, 1,000 and 10,000 messages: Folder.Count
// and Folder.Mail(n) at random n (with the message's text read) against a
// primary-key lookup of the same text in the same database, and appending
// 1,000 messages in one transaction against a plain SQLite insert loop.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "platform/text.h"
#include "postdesk/store/store.h"
#include "ratio.h"

namespace {

using postdesk::MailRecord;

constexpr int kSizes[] = {10, 1000, 10000};
constexpr int kBatch = 1000;

std::u16string MessageText(int i) {
    // Only the number differs between messages. Whole lines of 47 characters are added until the
    // text has at least 1000, so it ends up with 1000 to 1046.
    std::u16string text = u"From: Ann <ann@x.org>\r\nTo: bob@y.org\r\nSubject: message " +
                          platform::Utf8ToUtf16(std::to_string(i)) + u"\r\n\r\n";
    while (text.size() < 1000) text += u"A line of the message body, as mail has them.\r\n";
    return text;
}

// One folder of a given size, with a plain connection on its file for the
// baseline.
struct SizedFolder {
    std::shared_ptr<postdesk::Folder> folder;
    sqlite3* plain = nullptr;
    // Prepared on the plain connection, so it has to be finalized before that connection is
    // closed.
    sqlite3_stmt* lookup = nullptr;
};

// One work directory for the run, with a folder of each size, and a plain
// connection for the insert baseline.
struct Fixture {
    Fixture() {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/postdesk-bench-XXXXXX";
        // mkdtemp writes the unique name over the six X characters in place, which is why the
        // pattern is a writable string.
        dir = ::mkdtemp(pattern.data());
        store = std::make_unique<postdesk::Store>(platform::Utf8ToUtf16(dir) + u"/");
        (void)store->Load();
        for (int size : kSizes) {
            std::string name = "Size" + std::to_string(size);
            // A std::map does not move its entries, so this reference stays valid while more
            // folders are added.
            SizedFolder& sized = folders[size];
            sized.folder = *store->Folders()->Add(platform::Utf8ToUtf16(name));
            std::vector<MailRecord> records;
            for (int i = 0; i < size; ++i) records.push_back(MailRecord{u"home", MessageText(i)});
            (void)(*sized.folder->Table())->AppendAll(records);
            // The second connection opens the file the store has just filled. The order matters:
            // preparing the SELECT fails unless the Mails table already exists.
            sqlite3_open((dir + "/" + name + ".pkf").c_str(), &sized.plain);
            sqlite3_prepare_v2(sized.plain, "SELECT Mails, Account FROM Mails WHERE ID = ?1", -1,
                               &sized.lookup, nullptr);
        }
        // The two append benchmarks write to folders of their own, so the folders that are read
        // keep their sizes. Nothing empties these two, and they grow with every pass.
        appendTarget = *store->Folders()->Add(u"Appended");
        plainTarget = *store->Folders()->Add(u"Plain");
        sqlite3_open((dir + "/Plain.pkf").c_str(), &plainInsertDb);
        sqlite3_prepare_v2(plainInsertDb, "INSERT INTO Mails (Mails, Account) VALUES (?1, ?2)", -1,
                           &insert, nullptr);
        for (int i = 0; i < kBatch; ++i) batch.push_back(MailRecord{u"home", MessageText(i)});
    }
    // sqlite3_close refuses a connection that still has open statements, so each statement is
    // finalized first. The directory is removed last, after the store has been let go.
    ~Fixture() {
        for (auto& [size, sized] : folders) {
            sqlite3_finalize(sized.lookup);
            sqlite3_close(sized.plain);
        }
        sqlite3_finalize(insert);
        sqlite3_close(plainInsertDb);
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::string dir;
    std::unique_ptr<postdesk::Store> store;
    std::map<int, SizedFolder> folders;
    std::shared_ptr<postdesk::Folder> appendTarget, plainTarget;
    sqlite3* plainInsertDb = nullptr;
    sqlite3_stmt* insert = nullptr;
    // Built once, so that making the texts is not timed, and shared by both append benchmarks.
    std::vector<MailRecord> batch;
};

Fixture& TheFixture() {
    // Built on the first call, which each benchmark makes before its timed loop, and kept until
    // exit. The library may call a benchmark several times to settle its pass count; a fixture per
    // call would store the 11,010 messages again each time.
    static Fixture fixture;
    return fixture;
}

void BM_FolderCount(benchmark::State& state) {
    postdesk::Folder& folder = *TheFixture().folders[static_cast<int>(state.range(0))].folder;
    for (auto _ : state) benchmark::DoNotOptimize(*folder.Count());
}
BENCHMARK(BM_FolderCount)->Arg(10)->Arg(1000)->Arg(10000);

void BM_FolderMailAtRandom(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    postdesk::Folder& folder = *TheFixture().folders[size].folder;
    std::mt19937 random(7);
    // Positions count from 1, and both ends can be drawn.
    std::uniform_int_distribution<int32_t> pick(1, size);
    for (auto _ : state) {
        std::shared_ptr<postdesk::Mail> mail = *folder.Mail(pick(random));
        benchmark::DoNotOptimize(*mail->MailContent());
    }
}
BENCHMARK(BM_FolderMailAtRandom)->Arg(10)->Arg(1000)->Arg(10000);

// The baseline: the same text fetched by its primary key with a prepared
// statement, as a program that knows the ID would.
void BM_PrimaryKeyLookup(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    sqlite3_stmt* lookup = TheFixture().folders[size].lookup;
    std::mt19937 random(7);
    // This takes the IDs in a new folder to run from 1 to size without gaps; an ID with no row
    // would skip the copy below and make the baseline look faster.
    std::uniform_int_distribution<int64_t> pick(1, size);
    for (auto _ : state) {
        sqlite3_bind_int64(lookup, 1, pick(random));
        if (sqlite3_step(lookup) == SQLITE_ROW) {
            auto text = static_cast<const char16_t*>(sqlite3_column_text16(lookup, 0));
            // The length comes in bytes, two to a character, so 2000 bytes give 1000 characters.
            // The copy has to be made before the reset, which ends the life of SQLite's own
            // buffer.
            std::u16string copy(text, static_cast<size_t>(sqlite3_column_bytes16(lookup, 0)) / 2);
            benchmark::DoNotOptimize(copy);
        }
        // Without the reset the next bind would be refused, as the statement would still be in the
        // middle of its query.
        sqlite3_reset(lookup);
    }
}
BENCHMARK(BM_PrimaryKeyLookup)->Arg(10)->Arg(1000)->Arg(10000);

void BM_AppendThousandInOneTransaction(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(*(*f.appendTarget->Table())->AppendAll(f.batch));
}
BENCHMARK(BM_AppendThousandInOneTransaction)->Unit(benchmark::kMillisecond);

// The baseline: one transaction around a loop of a prepared insert.
void BM_PlainInsertLoop(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        // Without an explicit transaction SQLite would commit after every insert. IMMEDIATE takes
        // the write lock here and not at the first insert.
        sqlite3_exec(f.plainInsertDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const MailRecord& r : f.batch) {
            // SQLITE_STATIC makes SQLite use the text in place without copying it. That holds
            // because the batch lives in the fixture and does not change during the loop.
            sqlite3_bind_text16(f.insert, 1, r.text.data(), static_cast<int>(r.text.size() * 2),
                                SQLITE_STATIC);
            sqlite3_bind_text16(f.insert, 2, r.account.data(),
                                static_cast<int>(r.account.size() * 2), SQLITE_STATIC);
            sqlite3_step(f.insert);
            sqlite3_reset(f.insert);
        }
        sqlite3_exec(f.plainInsertDb, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PlainInsertLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (int size : kSizes) {
        // The suffix has to match the names that Arg(10), Arg(1000) and Arg(10000) produce, so a
        // change to kSizes must be made in those registrations as well.
        std::string arg = "/" + std::to_string(size);
        ratios.push_back({"BM_FolderCount" + arg, "BM_PrimaryKeyLookup" + arg, 3});
        ratios.push_back({"BM_FolderMailAtRandom" + arg, "BM_PrimaryKeyLookup" + arg, 3});
    }
    ratios.push_back({"BM_AppendThousandInOneTransaction", "BM_PlainInsertLoop"});
    std::printf("goal: Count and Mail(n) within 3x of the primary-key lookup at every size\n");
    return bench::RunWithRatios(argc, argv, ratios);
}
