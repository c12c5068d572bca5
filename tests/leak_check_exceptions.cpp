// What the leak checker of the sanitizer build leaves alone. D-Bus, which SDL opens with a window
// on an X server, keeps its connection's buffers to the end of the process on purpose; they are
// nothing of ours. Without the leak checker this is never called.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
