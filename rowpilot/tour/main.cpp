// branchdesk: the record navigation bar on a small data-entry form.
//
//   branchdesk --tour [FOLDER]   drives the form from code, prints its events
//                                and saves pictures into FOLDER (default
//                                "branchdesk-tour")
#include <cstring>
#include <iostream>

#include "rowpilot/tour/tour.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--tour") == 0 && argc <= 3)
        return rowpilot::RunTour(std::cout, argc == 3 ? argv[2] : "branchdesk-tour");
    std::cerr << "branchdesk: no display to show the form on; run \"branchdesk --tour [FOLDER]\"\n";
    return 2;
}
