// The HEVC encoder (x265, behind libheif) that makes the HEIC test fixtures keeps a few allocations for the
// life of the process; the leak checker of sanitizer builds reads this list and leaves those out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
