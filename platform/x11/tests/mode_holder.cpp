// A program for the display-mode tests: it switches the display to
// 800 x 600, says so by writing one byte ('y', or 'n' when the switch
// failed) to the file descriptor its first argument names, and then ends
// ("exit") or waits to be ended by a signal ("wait"). The tests check that
// the first mode comes back either way.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/tests/wanted_mode.h"

int main(int argc, char** argv) {
    using namespace platform;
    if (argc != 3) return 2;
    const int fd = std::atoi(argv[1]);
    // As a program started from a terminal has them, whatever the test
    // runner's own dispositions.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    DisplayPresenter();  // starts the display backend
    DEVMODEA mode = Wanted(800, 600);
    const bool switched = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    const char answer = switched ? 'y' : 'n';
    (void)!::write(fd, &answer, 1);
    ::close(fd);
    if (!switched) return 1;
    if (std::string(argv[2]) == "wait")
        for (;;) ::pause();
    return 0;
}
