// The no-suspend scope: a stretch of code during which the calling thread is
// not suspended or terminated by SuspendThread or TerminateThread.
//
// Contract: a suspension or termination that reaches the thread inside a
// scope is kept and carried out when the outermost scope ends; scopes nest
// and cost a thread-local counter. The platform marks every stretch that
// holds, or is about to take, one of its locks, so that no suspended or
// terminated thread ever holds a platform lock. Another layer marks the
// stretches where it may hold a lock of its own that other threads need (the
// Python module wherever a component's thread may hold the interpreter
// lock). A scope is a local object: it begins and ends on one thread.
#pragma once

namespace platform {

class NoSuspendScope {
  public:
    NoSuspendScope();
    ~NoSuspendScope();
    NoSuspendScope(const NoSuspendScope&) = delete;
    NoSuspendScope& operator=(const NoSuspendScope&) = delete;
};

}  // namespace platform
