// The run-time library that the "Roster30.ocx" of needs_runtime.cpp depends
// on; it is built where the loader will not find it.
extern "C" __attribute__((visibility("default"))) int Roster30Runtime() {
    return 1;
}
