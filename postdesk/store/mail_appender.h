// MailAppender: appends records to one folder file from a thread of its
// own, so that whoever produces them (the POP3 download, which waits on the
// network between messages) need not also wait on the disk.
//
// The appender opens a connection of its own to the folder file. A
// transaction starts once kBatchBytes of text are queued (earlier when Add
// waits for room, and at Finish), and takes every record queued then, so a
// slow disk makes the transactions larger, not more numerous; records are
// stored in the order they were added. Between transactions the folder is
// unlocked, so other connections to the file (the host's, reading or moving
// messages while the records arrive) wait at most for one of them. After
// each transaction but the last, while the next batch gathers, the thread
// copies the folder's log into the database (a passive checkpoint), so that
// the log stays short and the copy is not left to whoever closes the file
// last.
//
// Failures are the engine's errors of MailTable. The first one ends the
// storing: the transaction that failed is rolled back whole, the records
// queued after it are dropped, and Add and Finish report it. Records of
// earlier transactions stay stored.
//
// Threads: Open, Add and Finish are called by one thread, the producer;
// the appender's thread runs the transactions. `mutex_` guards `queue_`,
// `queuedBytes_`, `error_`, `waitingForRoom_` and `finishing_`; `table_`
// belongs to the appender's thread from Open until Finish has joined it.
// The thread is woken when a batch is complete, not for every record.
// It ends only at Finish or on a failure: a producer that waits for room
// and has not yet woken when the queue it waited on is stored leaves the
// thread nothing to do, and the thread waits for more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/errors.h"
#include "postdesk/store/mail_table.h"

namespace postdesk {

class MailAppender {
  public:
    // Seams through which a test holds one side back at a point of its
    // choosing, for orders of events the scheduler seldom picks.
    struct Hooks {
        // On the appender's thread, under the lock, each time it finds
        // nothing to store and is about to wait: must not block or call
        // the appender.
        std::function<void()> storerIdle;
        // On the producer's thread, without the lock, each time Add wakes
        // while it waits for room: may block, to keep the producer from
        // the queue for a while.
        std::function<void()> producerWoke;
    };

    // Opens the existing folder file at `path` (a native path) and starts
    // the thread. Fails as MailTable::Open does without `create`, or with
    // "Out of memory" (7) when the system refuses the thread.
    static host::Result<std::unique_ptr<MailAppender>> Open(const std::string& path,
                                                            Hooks hooks = {});

    // Finishes, dropping the result.
    ~MailAppender();
    MailAppender(const MailAppender&) = delete;
    MailAppender& operator=(const MailAppender&) = delete;

    // Queues a record; waits while the records queued hold more than
    // kMostQueuedBytes of text, so that memory stays bounded when the disk
    // is slower than the producer. Fails, queuing nothing, once a
    // transaction has failed.
    host::Status Add(AnsiMailRecord record);
    // Waits until every record added is stored, then stops the thread and
    // closes the connection. The first failure, if any. Once finished,
    // Add and Finish only report that result.
    host::Status Finish();

    // Sizes are of the records' text, one byte a character.
    static constexpr size_t kBatchBytes = 512 << 10;
    static constexpr size_t kMostQueuedBytes = 16 << 20;
    // The appender only adds records and reads back none of the pages it
    // writes, so a small page cache serves it as well as a large one; a
    // few buffers used over and over spare the system a fresh page of
    // memory for every page of the folder written.
    static constexpr int kCacheKibibytes = 256;

  private:
    MailAppender(std::shared_ptr<MailTable> table, Hooks hooks);
    void Run();

    std::shared_ptr<MailTable> table_;
    const Hooks hooks_;
    std::mutex mutex_;
    std::condition_variable batchReady_;  // for the thread: a batch, Finish or failure
    std::condition_variable roomMade_;    // for Add: records taken, or failure
    std::deque<AnsiMailRecord> queue_;
    size_t queuedBytes_ = 0;
    host::Status error_;
    bool waitingForRoom_ = false;  // Add waits for the queue to shrink
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace postdesk
