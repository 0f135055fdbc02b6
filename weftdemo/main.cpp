// weftdemo: the demonstration program of the thread control.
//
//   weftdemo                   shows the form in a real window (on the
//                              display DISPLAY names) until it is closed
//   weftdemo --tour [FOLDER]   drives the form from code as a person would,
//                              prints what happens and saves pictures of
//                              the form into FOLDER (default "weftdemo-tour")
//
// Without a display (or with DESKSUITE_HEADLESS=1) the tour is the way to
// run it.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/display_backend.h"
#include "platform/messages.h"
#include "weftdemo/demo_form.h"
#include "weftdemo/tour.h"

namespace {

// Shows the form until a person closes it.
int RunOnDisplay() {
    platform::Result<std::unique_ptr<weftdemo::DemoForm>> demo = weftdemo::DemoForm::Create();
    if (!demo) {
        std::cerr << "weftdemo: " << demo.error().message << "\n";
        return 1;
    }
    runtime::Form& form = (*demo)->Form();
    form.Show();
    platform::PumpMessagesUntil([&] { return !form.Loaded(); }, UINT32_MAX);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--tour") == 0 && argc <= 3) {
        return weftdemo::RunTour(std::cout, argc == 3 ? argv[2] : "weftdemo-tour");
    }
    if (argc == 1 && platform::DisplayPresenter() != nullptr) return RunOnDisplay();
    std::cerr << "weftdemo: no display to show the form on; run \"weftdemo --tour [FOLDER]\"\n";
    return 2;
}
