// Pieces the platform's thread, message and fault services share and that
// are not part of the platform's interface: only the platform's own sources
// include headers under platform/internal/.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/no_suspend.h"

namespace platform::detail {

struct MessageQueue;

// The depth of the calling thread's no-suspend scopes; the fault trap saves
// and restores it around host code that it leaves by a jump.
int NoSuspendDepth();
void SetNoSuspendDepth(int depth);

// Ends the calling thread's message queue now, as its thread ends: posts to
// it fail from here on.
void ReleaseCurrentQueue();

// The queue of a thread that does not run yet, already taking posts. The
// thread takes it over with AdoptQueue before it runs anything else; a
// queue whose thread never starts is ended with EndQueue.
std::shared_ptr<MessageQueue> MakeQueueFor(uint32_t threadId);
void AdoptQueue(std::shared_ptr<MessageQueue> queue);
void EndQueue(std::shared_ptr<MessageQueue> queue);

// Wakes the thread if it waits for a message, so that it goes round its
// wait loop. A run time that holds signals back until the thread calls into
// it (ThreadSanitizer's does) delivers a suspension or termination then.
void WakeMessageWait(uint32_t threadId);

// Lets the signals that suspend, resume and end a thread through again. A
// thread about to sleep calls it: ThreadSanitizer's run time can leave a
// thread's signals blocked after it has delivered one of them late.
void UnblockThreadControlSignals();

// Gives the calling thread an alternate signal stack if it has none, so that
// a fault caused by an exhausted stack can still be trapped.
void EnsureAlternateSignalStack();

}  // namespace platform::detail
