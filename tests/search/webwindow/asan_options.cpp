// Chromium inside Qt WebEngine (a system library, not built by us) deletes some of its objects
// with a size that AddressSanitizer reports as a new/delete type mismatch. Only this test binary
// runs the engine, so only it leaves that one check off; every other check stays on here, and
// every binary without the engine keeps that check too.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
