// weftdemo: the demonstration program of the thread control.
//
//   weftdemo --tour [FOLDER]   drives the form from code as a person would,
//                              prints what happens and saves pictures of
//                              the form into FOLDER (default "weftdemo-tour")
//
// Shown in a real window once a display backend presents forms; without one
// the tour is the way to run it.
#include <cstring>
#include <iostream>
#include <string>

#include "weftdemo/tour.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--tour") == 0 && argc <= 3) {
        return weftdemo::RunTour(std::cout, argc == 3 ? argv[2] : "weftdemo-tour");
    }
    std::cerr << "weftdemo: no display to show the form on; run \"weftdemo --tour [FOLDER]\"\n";
    return 2;
}
