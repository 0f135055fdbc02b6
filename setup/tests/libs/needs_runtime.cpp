// A "Roster30.ocx" whose own dependency is missing: loading it fails with
// the system's code 1157.
extern "C" int Roster30Runtime();

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    return Roster30Runtime() - 1;
}
