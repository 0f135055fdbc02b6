#include "postdesk/store/mail_appender.h"

#include <cassert>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace postdesk {

host::Result<std::unique_ptr<MailAppender>> MailAppender::Open(const std::string& path,
                                                               Hooks hooks) {
    host::Result<std::shared_ptr<MailTable>> table = MailTable::Open(path, false);
    if (!table) return table.error();
    if (host::Status limited = (*table)->LimitCache(kCacheKibibytes); !limited)
        return limited.error();
    std::unique_ptr<MailAppender> appender(new MailAppender(std::move(*table), std::move(hooks)));
    // The system may refuse a thread (too many threads, no memory left):
    // a failure to report, not a reason to end the program.
    try {
        appender->thread_ = std::thread([a = appender.get()] { a->Run(); });
    } catch (const std::system_error&) {
        return host::RuntimeError(host::kErrOutOfMemory);
    }
    return appender;
}

MailAppender::MailAppender(std::shared_ptr<MailTable> table, Hooks hooks)
    : table_(std::move(table)), hooks_(std::move(hooks)) {}

MailAppender::~MailAppender() {
    (void)Finish();
}

host::Status MailAppender::Add(AnsiMailRecord record) {
    const size_t bytes = record.text.size();
    std::unique_lock lock(mutex_);
    assert(!finishing_ && "MailAppender::Add after Finish");
    // A record larger than the bound on its own still goes, into an empty
    // queue: the thread is asked to take what is queued, batch or not.
    auto room = [&] {
        return !error_ || queue_.empty() || queuedBytes_ + bytes <= kMostQueuedBytes;
    };
    if (!room()) {
        waitingForRoom_ = true;
        batchReady_.notify_one();
        do {
            roomMade_.wait(lock);
            if (hooks_.producerWoke) {
                lock.unlock();
                hooks_.producerWoke();
                lock.lock();
            }
        } while (!room());
        waitingForRoom_ = false;
    }
    if (!error_) return error_;
    const bool wasShort = queuedBytes_ < kBatchBytes;
    queue_.push_back(std::move(record));
    queuedBytes_ += bytes;
    if (wasShort && queuedBytes_ >= kBatchBytes) batchReady_.notify_one();
    return {};
}

host::Status MailAppender::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return error_;
        finishing_ = true;
        batchReady_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    table_->Close();
    return error_;
}

void MailAppender::Run() {
    std::vector<AnsiMailRecord> batch;
    for (;;) {
        bool last;
        {
            std::unique_lock lock(mutex_);
            // A producer still waiting for room with nothing queued has
            // had its queue taken and has not yet woken to add more.
            auto work = [&] {
                return finishing_ ||
                       (!queue_.empty() && (queuedBytes_ >= kBatchBytes || waitingForRoom_));
            };
            while (!work()) {
                if (hooks_.storerIdle) hooks_.storerIdle();
                batchReady_.wait(lock);
            }
            if (queue_.empty()) return;  // finishing, everything stored
            batch.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
            queue_.clear();
            queuedBytes_ = 0;
            last = finishing_;
            roomMade_.notify_one();
        }
        host::Result<std::vector<int64_t>> stored = table_->AppendAll(batch);
        batch.clear();
        if (!stored) {
            std::lock_guard lock(mutex_);
            error_ = stored.error();
            queue_.clear();
            queuedBytes_ = 0;
            roomMade_.notify_one();
            return;
        }
        // A checkpoint held up by a reader is completed by a later one or
        // by the last connection to close; the records are committed
        // already, so its failure is no failure to store them.
        if (!last) (void)table_->Checkpoint();
    }
}

}  // namespace postdesk
