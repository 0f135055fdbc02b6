/*
 * Keeps one error code per thread, so access needs no lock.
 */
#include "platform/last_error.h"

namespace platform {

namespace {
thread_local unsigned long t_lastError = ERROR_SUCCESS;
}

unsigned long GetLastError() {
    // Reading does not reset the code.
    return t_lastError;
}
void SetLastError(unsigned long code) {
    t_lastError = code;
}

}  // namespace platform
