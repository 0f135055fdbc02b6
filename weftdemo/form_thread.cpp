/*
 * Carries work from one thread to another as a window message. Create makes an invisible window on
 * the calling thread; Run sends it the address of the work, and RunWorkProcedure calls that work
 * on the window's thread. SendMessage returns only after the procedure has, so the work can stay
 * in the caller's frame without being copied.
 */
#include "weftdemo/form_thread.h"

#include <memory>

#include "platform/last_error.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace weftdemo {

namespace {

constexpr char16_t kClassName[] = u"WeftDemoFormThread";
constexpr uint32_t WM_RUN_WORK = platform::WM_USER + 1;

platform::LRESULT RunWorkProcedure(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                   platform::LPARAM lParam) {
    // Creation and destruction messages come here too and need the default handling.
    if (message != WM_RUN_WORK) return platform::DefWindowProcW(window, message, wParam, lParam);
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

}  // namespace

platform::Result<std::unique_ptr<FormThread>> FormThread::Create() {
    platform::WNDCLASSW windowClass;
    windowClass.lpfnWndProc = RunWorkProcedure;
    windowClass.lpszClassName = kClassName;
    // A later Create in the same process finds the class registered already, which counts as
    // success.
    if (platform::RegisterClassW(&windowClass) == 0 &&
        platform::GetLastError() != platform::ERROR_CLASS_ALREADY_EXISTS) {
        return platform::Error{long(platform::GetLastError()), "cannot register the window class"};
    }
    platform::HWND window = platform::CreateWindowExW(0, kClassName, u"", platform::WS_POPUP, 0, 0,
                                                      0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        return platform::Error{long(platform::GetLastError()), "cannot make the form's window"};
    }
    return std::unique_ptr<FormThread>(new FormThread(window));
}

FormThread::~FormThread() {
    platform::DestroyWindow(window_);
}

void FormThread::Run(const std::function<void()>& work) const {
    platform::SendMessage(window_, WM_RUN_WORK, 0, reinterpret_cast<platform::LPARAM>(&work));
}

}  // namespace weftdemo
