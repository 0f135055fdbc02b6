// The Thread control's type information, described once: the dual
// interface IThread, bound to the members of skein::IThread, and the event
// interface _SkeinEvent. The control describes itself with it, and so does
// any stand-in that tests register under the control's name, so that both
// answer the same names, identifiers, arguments and defaults.
#pragma once

#include <type_traits>

#include "host/interface_builder.h"
#include "skein/ithread.h"

namespace skein {

// _SkeinEvent: ThreadFunc(nThreadID, ByRef nResult), raised on a worker for
// each call of its host function, and ThreadDone(nThreadID, retval).
inline const host::InterfaceInfo& ThreadEvents() {
    using namespace host;
    static const InterfaceInfo info =
        InterfaceBuilder<void>(u"_SkeinEvent", Guid("{5A8FCAA9-D03F-4A14-961A-09AB58F83B1C}"),
                               kSource, u"Skein event interface")
            .Event(u"ThreadFunc", 1,
                   {{Arg(u"nThreadID"), VT_I4}, {Arg(u"nResult"), VT_I4 | VT_BYREF}})
            .Event(u"ThreadDone", 2, {{Arg(u"nThreadID"), VT_I4}, {Arg(u"retval"), VT_I4}})
            .Build();
    return info;
}

// IThread, answered by a class Obj that implements skein::IThread.
template <class Obj>
const host::InterfaceInfo& ThreadInterface() {
    static_assert(std::is_base_of_v<IThread, Obj>, "the class implements IThread");
    using namespace host;
    static const InterfaceInfo info =
        InterfaceBuilder<Obj>(u"IThread", IThread::Iid(), kDual, u"IThread Interface")
            .Method(u"PauseThread", 2, &Obj::PauseThread, {Arg(u"nThreadID")},
                    u"method PauseThread")
            .Method(u"ResumeThread", 3, &Obj::ResumeThread, {Arg(u"nThreadID")},
                    u"method ResumeThread")
            .Method(u"ThreadPriority", 4, &Obj::ThreadPriority,
                    {Arg(u"nThreadID"), Arg(u"nLevel", Variant(int16_t{2}))},
                    u"method ThreadPriority")
            .Method(
                u"CreateThread", 5, &Obj::CreateThread,
                {Arg(u"bProtected", Variant(true)), Arg(u"nPriority", Variant(int16_t{2})),
                 Arg(u"nRetCode", Variant(int32_t{0})), Arg(u"FuncAdd", Variant(int32_t{0})),
                 Arg(u"bRecursive", Variant(false)), Arg(u"nAutoCallInterval", Variant(int32_t{0})),
                 Arg(u"AutoFuncAdd", Variant(int32_t{0})), Arg::Optional(u"nResult")},
                u"method CreateThread")
            .Method(u"LoopThread", 6, &Obj::LoopThread,
                    {Arg(u"nThreadID"), Arg(u"FuncAdd", Variant(int32_t{0}))}, u"method LoopThread")
            .Method(u"StopThread", 7, &Obj::StopThread,
                    {Arg(u"nThreadID"), Arg(u"bIgnoreMsgQueue", Variant(false))},
                    u"method StopThread")
            .Method(
                u"ModifyThread", 8, &Obj::ModifyThread,
                {Arg(u"nThreadID"), Arg(u"bToggleState", Variant(false)),
                 Arg(u"FuncAdd", Variant(int32_t{0})), Arg(u"nNewInterval", Variant(int32_t{0})),
                 Arg(u"AutoFuncAdd", Variant(int32_t{0}))},
                u"method ModifyThread")
            .Build();
    return info;
}

}  // namespace skein
