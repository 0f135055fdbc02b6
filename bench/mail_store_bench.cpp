// The mail store on a folder of 10,000 messages: Folder.Count and
// Folder.Mail(n) at random n (with the message's text read) against a
// primary-key lookup of the same text in the same database, and appending
// 1,000 messages in one transaction against a plain SQLite insert loop.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "platform/text.h"
#include "postdesk/store/store.h"
#include "ratio.h"

namespace {

using postdesk::MailRecord;

constexpr int kMessages = 10000;
constexpr int kBatch = 1000;

std::u16string MessageText(int i) {
    std::u16string text = u"From: Ann <ann@x.org>\r\nTo: bob@y.org\r\nSubject: message " +
                          platform::Utf8ToUtf16(std::to_string(i)) + u"\r\n\r\n";
    while (text.size() < 1000) text += u"A line of the message body, as mail has them.\r\n";
    return text;
}

// One work directory for the run, with the Inbox filled and a plain
// connection on the same folder file for the baselines.
struct Fixture {
    Fixture() {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/postdesk-bench-XXXXXX";
        dir = ::mkdtemp(pattern.data());
        store = std::make_unique<postdesk::Store>(platform::Utf8ToUtf16(dir) + u"/");
        (void)store->Load();
        inbox = *store->Folders()->Item(1);
        std::vector<MailRecord> records;
        for (int i = 0; i < kMessages; ++i) records.push_back(MailRecord{u"home", MessageText(i)});
        (void)inbox->AppendAll(records);
        appendTarget = *store->Folders()->Add(u"Appended");
        plainTarget = *store->Folders()->Add(u"Plain");
        sqlite3_open((dir + "/Inbox.pkf").c_str(), &plain);
        sqlite3_prepare_v2(plain, "SELECT Mails, Account FROM Mails WHERE ID = ?1", -1, &lookup,
                           nullptr);
        sqlite3_open((dir + "/Plain.pkf").c_str(), &plainInsertDb);
        sqlite3_prepare_v2(plainInsertDb, "INSERT INTO Mails (Mails, Account) VALUES (?1, ?2)", -1,
                           &insert, nullptr);
        for (int i = 0; i < kBatch; ++i) batch.push_back(MailRecord{u"home", MessageText(i)});
    }
    ~Fixture() {
        sqlite3_finalize(lookup);
        sqlite3_finalize(insert);
        sqlite3_close(plain);
        sqlite3_close(plainInsertDb);
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::string dir;
    std::unique_ptr<postdesk::Store> store;
    std::shared_ptr<postdesk::Folder> inbox, appendTarget, plainTarget;
    sqlite3* plain = nullptr;
    sqlite3* plainInsertDb = nullptr;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::vector<MailRecord> batch;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_FolderCount(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(*f.inbox->Count());
}
BENCHMARK(BM_FolderCount);

void BM_FolderMailAtRandom(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pick(1, kMessages);
    for (auto _ : state) {
        std::shared_ptr<postdesk::Mail> mail = *f.inbox->Mail(pick(random));
        benchmark::DoNotOptimize(*mail->MailContent());
    }
}
BENCHMARK(BM_FolderMailAtRandom);

// The baseline: the same text fetched by its primary key with a prepared
// statement, as a program that knows the ID would.
void BM_PrimaryKeyLookup(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> pick(1, kMessages);
    for (auto _ : state) {
        sqlite3_bind_int64(f.lookup, 1, pick(random));
        if (sqlite3_step(f.lookup) == SQLITE_ROW) {
            auto text = static_cast<const char16_t*>(sqlite3_column_text16(f.lookup, 0));
            std::u16string copy(text, static_cast<size_t>(sqlite3_column_bytes16(f.lookup, 0)) / 2);
            benchmark::DoNotOptimize(copy);
        }
        sqlite3_reset(f.lookup);
    }
}
BENCHMARK(BM_PrimaryKeyLookup);

void BM_AppendThousandInOneTransaction(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(*f.appendTarget->AppendAll(f.batch));
}
BENCHMARK(BM_AppendThousandInOneTransaction)->Unit(benchmark::kMillisecond);

// The baseline: one transaction around a loop of a prepared insert.
void BM_PlainInsertLoop(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        sqlite3_exec(f.plainInsertDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const MailRecord& r : f.batch) {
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
    return bench::RunWithRatios(argc, argv,
                                {{"BM_FolderCount", "BM_PrimaryKeyLookup"},
                                 {"BM_FolderMailAtRandom", "BM_PrimaryKeyLookup"},
                                 {"BM_AppendThousandInOneTransaction", "BM_PlainInsertLoop"}});
}
