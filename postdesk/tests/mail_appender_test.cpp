// The appender that stores messages from a thread of its own: every record
// in order across several transactions, a record larger than the queue's
// bound, a producer that wakes late from waiting for room, a transaction
// that fails because another connection holds the folder locked, and a
// thread the system refuses.
#include "postdesk/store/mail_appender.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/tests/wait_helpers.h"
#include "postdesk/store/store.h"
#include "store_fixture.h"

namespace postdesk {
namespace {

using testing_support::Eventually;

// A message of `chars` Windows-1252 characters whose first line names it,
// with characters outside ASCII in it.
std::string Message(int number, size_t chars) {
    std::string text = "Subject: caf\xE9 \x80" + std::to_string(number) + "\r\n";
    text.resize(std::max(chars, text.size()), 'x');
    return text;
}

// How many records of `chars` characters make one batch.
size_t PerBatch(size_t chars) {
    return MailAppender::kBatchBytes / chars + 1;
}

class AppenderTest : public LoadedStoreTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoadedStoreTest::SetUp());
        ASSERT_TRUE(Inbox()->Append(MailRecord{u"home", platform::AnsiToUtf16(Message(0, 100))}));
        host::Result<std::unique_ptr<MailAppender>> opened =
            MailAppender::Open(Inbox()->FilePath());
        ASSERT_TRUE(opened);
        appender_ = std::move(*opened);
    }
    void TearDown() override {
        appender_.reset();
        LoadedStoreTest::TearDown();
    }
    std::shared_ptr<Folder> Inbox() { return FolderAt(FolderList::kInbox); }
    std::u16string TextAt(int32_t index) { return *(*Inbox()->Mail(index))->MailContent(); }

    // Runs `work` on a thread of its own; fails the test, and ends the
    // program, should it not end within the watchdog.
    static void WithinWatchdog(std::function<void()> work) {
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread([&work, &done] {
            work();
            done.set_value();
        }).detach();
        if (finished.wait_for(std::chrono::milliseconds(testing_support::kWatchdogMs)) !=
            std::future_status::ready) {
            ADD_FAILURE() << "the appender did not finish: it waits for itself";
            std::abort();
        }
    }

    std::unique_ptr<MailAppender> appender_;
};

TEST_F(AppenderTest, StoresEveryRecordInOrderOverSeveralTransactions) {
    constexpr size_t kChars = 5000;
    const int count = static_cast<int>(3 * PerBatch(kChars));
    for (int i = 1; i <= count; ++i) ASSERT_TRUE(appender_->Add({u"home", Message(i, kChars)}));
    ASSERT_TRUE(appender_->Finish());

    ASSERT_EQ(*Inbox()->Count(), count + 1);
    for (int i = 0; i <= count; ++i)
        ASSERT_EQ(TextAt(i + 1), platform::AnsiToUtf16(Message(i, i == 0 ? 100 : kChars)))
            << "message " << i;
    EXPECT_EQ(*(*Inbox()->Mail(count + 1))->Account(), u"home");
    // Finishing twice reports the same.
    EXPECT_TRUE(appender_->Finish());
}

TEST_F(AppenderTest, ARecordLargerThanTheQueueBoundGoesAfterThoseQueued) {
    const size_t huge = MailAppender::kMostQueuedBytes + 1;
    WithinWatchdog([&] {
        ASSERT_TRUE(appender_->Add({u"home", Message(1, 10)}));
        ASSERT_TRUE(appender_->Add({u"home", Message(2, huge)}));
        ASSERT_TRUE(appender_->Add({u"home", Message(3, 10)}));
        ASSERT_TRUE(appender_->Finish());
    });
    ASSERT_EQ(*Inbox()->Count(), 4);
    EXPECT_EQ(TextAt(2), platform::AnsiToUtf16(Message(1, 10)));
    EXPECT_EQ(TextAt(3).size(), huge);
    EXPECT_EQ(TextAt(4), platform::AnsiToUtf16(Message(3, 10)));
}

// The producer waits for room; the appender's thread takes the queue,
// stores it and finds nothing queued before the producer has woken. The
// thread must wait for what the producer adds next, not end and leave it
// unstored while Finish reports success.
TEST_F(AppenderTest, AProducerThatWakesLateStillHasItsNextRecordStored) {
    appender_.reset();
    std::mutex mutex;
    std::condition_variable changed;
    int idle = 0;  // times the appender's thread found nothing to store
    int idleWhenHeld = 0;
    MailAppender::Hooks hooks;
    hooks.storerIdle = [&] {
        std::lock_guard lock(mutex);
        ++idle;
        changed.notify_all();
    };
    // The producer's wake-up is held back until the thread has stored
    // what it took and looked at the queue again.
    hooks.producerWoke = [&] {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(testing_support::kWatchdogMs),
                                     [&] { return idle > idleWhenHeld; }))
            << "the appender's thread ended instead of waiting for the producer";
    };
    host::Result<std::unique_ptr<MailAppender>> opened =
        MailAppender::Open(Inbox()->FilePath(), std::move(hooks));
    ASSERT_TRUE(opened);
    appender_ = std::move(*opened);

    ASSERT_TRUE(appender_->Add({u"home", Message(1, 10)}));
    {
        // Less than a batch: the thread leaves it queued and waits.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(testing_support::kWatchdogMs),
                                     [&] { return idle > 0; }));
        idleWhenHeld = idle;
    }
    // No room beside the first record: the producer waits for the thread.
    ASSERT_TRUE(appender_->Add({u"home", Message(2, MailAppender::kMostQueuedBytes)}));
    ASSERT_TRUE(appender_->Finish());

    ASSERT_EQ(*Inbox()->Count(), 3);
    EXPECT_EQ(TextAt(2), platform::AnsiToUtf16(Message(1, 10)));
    EXPECT_EQ(TextAt(3).size(), MailAppender::kMostQueuedBytes);
}

TEST_F(AppenderTest, ALockedFolderFailsTheTransactionAndKeepsTheEarlierOnes) {
    constexpr size_t kChars = 5000;
    const int batch = static_cast<int>(PerBatch(kChars));
    for (int i = 1; i <= batch; ++i) ASSERT_TRUE(appender_->Add({u"home", Message(i, kChars)}));
    ASSERT_TRUE(Eventually([&] { return *Inbox()->Count() == batch + 1; }));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Inbox()->FilePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 1; i <= batch; ++i)
        ASSERT_TRUE(appender_->Add({u"home", Message(batch + i, kChars)}));
    host::Status finished = appender_->Finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().number, 3218);
    EXPECT_FALSE(appender_->Finish());
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_EQ(*Inbox()->Count(), batch + 1);
    EXPECT_EQ(TextAt(batch + 1), platform::AnsiToUtf16(Message(batch, kChars)));
}

// The sanitizers reserve address space of their own, so a limit on it
// proves nothing there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process: opens an appender on `path` with room left for the
// folder's connection but none for a thread's stack, and ends with 0 when
// the open failed as out of memory.
[[noreturn]] void OpenWithoutRoomForAThread(const std::string& path) {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (4 << 20);
    const rlimit limit{room, room};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    host::Result<std::unique_ptr<MailAppender>> opened = MailAppender::Open(path);
    std::_Exit(!opened && opened.error().number == host::kErrOutOfMemory ? 0 : 1);
}

TEST_F(AppenderTest, AThreadTheSystemRefusesIsOutOfMemoryNotTheEndOfTheProgram) {
    // A child forked from this process could take over the stack of a
    // thread that ended earlier instead of asking the system for one: the
    // check runs in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenWithoutRoomForAThread(Inbox()->FilePath()), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace postdesk
