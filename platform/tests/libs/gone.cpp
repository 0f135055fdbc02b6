// Exports Gone under its unmangled C name, returning 1.
extern "C" __attribute__((visibility("default"))) int Gone() {
    return 1;
}
