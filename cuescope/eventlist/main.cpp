// eventlist PROJECT_OR_FORM_FILE [PICTURE_FOLDER]: prints, for each control
// of each form, the event procedures that already have code and the lines
// of their declarations, as the CueScope add-in's tool window shows them.
#include <cstdio>
#include <iostream>

#include "cuescope/eventlist/event_listing.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: eventlist PROJECT_OR_FORM_FILE [PICTURE_FOLDER]\n");
        return 2;
    }
    platform::Status listed =
        cuescope::ListProjectEvents(argv[1], argc == 3 ? argv[2] : "", std::cout);
    if (!listed) {
        std::fprintf(stderr, "eventlist: %s\n", listed.error().message.c_str());
        return 1;
    }
    return 0;
}
