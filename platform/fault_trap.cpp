// The fault trap: each thread keeps a chain of trap frames; the handler of
// the four fault signals jumps to the innermost one, or hands the signal to
// the handler that was installed before (a sanitizer's, or the default
// action) when the thread has no trap.
#include "platform/fault_trap.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include "platform/internal/threads.h"

namespace platform {

namespace {

struct TrapFrame {
    sigjmp_buf jump;
    TrapFrame* outer = nullptr;
    int depth = 0;  // no-suspend depth at the trap point
    volatile int signal = 0;
};

thread_local TrapFrame* t_innermost = nullptr;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[4];

void OnFault(int signal, siginfo_t* info, void* context) {
    if (TrapFrame* frame = t_innermost) {
        frame->signal = signal;
        siglongjmp(frame->jump, 1);
    }
    for (int i = 0; i < 4; ++i) {
        if (kFaultSignals[i] != signal) continue;
        const struct sigaction& before = g_previous[i];
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction != nullptr) {
            before.sa_sigaction(signal, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
        } else {
            // Back to the default action; the faulting instruction runs again.
            struct sigaction fallback = {};
            fallback.sa_handler = SIG_DFL;
            sigaction(signal, &fallback, nullptr);
        }
        return;
    }
}

// Runs on every trap: after the first, only the guard of a local static.
void InstallFaultHandlers() {
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 4; ++i) sigaction(kFaultSignals[i], &action, &g_previous[i]);
        return true;
    }();
    (void)installed;
}

Fault FaultOfSignal(int signal) {
    switch (signal) {
        case SIGSEGV: return Fault::AccessViolation;
        case SIGBUS: return Fault::BusError;
        case SIGFPE: return Fault::DivideByZero;
        default: return Fault::IllegalInstruction;
    }
}

}  // namespace

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::None: return "none";
        case Fault::Exception: return "exception";
        case Fault::AccessViolation: return "access violation";
        case Fault::BusError: return "bus error";
        case Fault::DivideByZero: return "divide by zero";
        case Fault::IllegalInstruction: return "illegal instruction";
        case Fault::UnresolvedAddress: return "unresolved function address";
    }
    return "unknown";
}

Fault RunTrapped(void (*body)(void*), void* context) {
    InstallFaultHandlers();
    detail::EnsureAlternateSignalStack();
    TrapFrame frame;
    frame.outer = t_innermost;
    frame.depth = detail::NoSuspendDepth();
    // The signal mask is not saved (that would cost a system call per
    // trap); after a fault only the fault's own signal, blocked while its
    // handler ran, needs unblocking again.
    if (sigsetjmp(frame.jump, 0) != 0) {
        t_innermost = frame.outer;
        detail::SetNoSuspendDepth(frame.depth);
        sigset_t faultSignal;
        sigemptyset(&faultSignal);
        sigaddset(&faultSignal, frame.signal);
        pthread_sigmask(SIG_UNBLOCK, &faultSignal, nullptr);
        return FaultOfSignal(frame.signal);
    }
    t_innermost = &frame;
    Fault result = Fault::None;
    try {
        body(context);
    } catch (...) {
        result = Fault::Exception;
    }
    t_innermost = frame.outer;
    return result;
}

}  // namespace platform
