// Ownership of what XCB hands back: replies, and the errors of checked
// requests, are malloc'ed and freed by the caller.
#pragma once

#include <cstdlib>
#include <memory>

namespace platform::x11 {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes a reply (or null, for a request that failed) into a Reply.
template <typename T>
Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

}  // namespace platform::x11
