// The deep-chain scans allocate a longer path at every level. With AddressSanitizer's default quarantine each of
// those allocations lands on fresh pages, and the two chain tests spent most of their time in page faults; a
// smaller quarantine still catches a use after free of anything freed in the last few levels.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
