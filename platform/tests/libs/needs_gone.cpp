// Exports UsesGone, which calls an external Gone and adds 1.
extern "C" int Gone();
extern "C" __attribute__((visibility("default"))) int UsesGone() {
    return Gone() + 1;
}
