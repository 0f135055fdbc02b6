// The Thread control's dual interface: the members of IThread as virtual
// functions, for C++ hosts that call them directly instead of through
// IDispatch::Invoke. A host gets it from the object it created with
// QueryInterface (ComPtr::As<IThread>()); it is the same object, with the
// same behaviour, as the late-bound calls by name or identifier. The
// arguments have the types and meanings of the dispatch members; what a
// late-bound call would give as an omitted optional argument must be given
// here (FuncAdd 0, bIgnoreMsgQueue false, and so on).
//
// Threads: as for the late-bound calls, the host's thread calls the methods.
#pragma once

#include <cstdint>

#include "host/dispatch.h"

namespace skein {

struct IThread : host::IDispatch {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{210A5EC4-9443-4666-883F-753DEBB1CF97}");
        return iid;
    }

    virtual void PauseThread(int32_t nThreadID) = 0;
    virtual void ResumeThread(int32_t nThreadID) = 0;
    virtual void ThreadPriority(int32_t nThreadID, int16_t nLevel) = 0;
    // The new worker's nThreadID (0 for none); status S_FALSE with nResult
    // 1 when no worker was made.
    virtual host::WithStatus<int32_t> CreateThread(bool bProtected, int16_t nPriority,
                                                   int32_t nRetCode, int32_t FuncAdd,
                                                   bool bRecursive, int32_t nAutoCallInterval,
                                                   int32_t AutoFuncAdd, int32_t& nResult) = 0;
    virtual int32_t LoopThread(int32_t nThreadID, int32_t FuncAdd) = 0;
    virtual int32_t StopThread(int32_t nThreadID, bool bIgnoreMsgQueue) = 0;
    virtual host::WithStatus<int32_t> ModifyThread(int32_t nThreadID, bool bToggleState,
                                                   int32_t FuncAdd, int32_t nNewInterval,
                                                   int32_t AutoFuncAdd) = 0;

  protected:
    ~IThread() = default;
};

}  // namespace skein
