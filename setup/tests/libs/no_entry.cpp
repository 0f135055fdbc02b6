// A "Roster30.ocx" that loads but has neither registration entry point.
extern "C" __attribute__((visibility("default"))) int Roster30Version() {
    return 30;
}
