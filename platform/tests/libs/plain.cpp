// Exports Answer under its unmangled C name, returning 42.
extern "C" __attribute__((visibility("default"))) int Answer() {
    return 42;
}
