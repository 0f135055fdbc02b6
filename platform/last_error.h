// The calling thread's last-error code, set by the platform functions that
// report failure the way the original does (library loading, posting,
// window calls). Codes are the original's: 0 success, 2 file not found,
// 126 module not found, 127 procedure not found, 1157 a library that the
// loaded one needs is missing, 1444 invalid thread id.
#pragma once

namespace platform {

inline constexpr unsigned long ERROR_SUCCESS = 0;
inline constexpr unsigned long ERROR_FILE_NOT_FOUND = 2;
inline constexpr unsigned long ERROR_INVALID_HANDLE = 6;
inline constexpr unsigned long ERROR_MOD_NOT_FOUND = 126;
inline constexpr unsigned long ERROR_PROC_NOT_FOUND = 127;
inline constexpr unsigned long ERROR_BAD_EXE_FORMAT = 193;
inline constexpr unsigned long ERROR_DLL_NOT_FOUND = 1157;
inline constexpr unsigned long ERROR_INVALID_THREAD_ID = 1444;

unsigned long GetLastError();
void SetLastError(unsigned long code);

}  // namespace platform
