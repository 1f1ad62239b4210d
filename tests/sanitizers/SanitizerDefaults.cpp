// The sanitizer options of the sanitizer build (README, "Sanitizer build"), linked into every
// program of that build: the test programs, the programs a test starts and the ones started by
// hand. Options given in the environment still take precedence.
//
// A finding fails the program, an impossible allocation that a test makes on purpose returns
// null as it does without the sanitizers, and the findings of others are suppressed
// (lsan.supp, ubsan.supp beside this file; QB_SANITIZER_DIR names the folder).

extern "C" {

// Chromium inside Qt WebEngine (the store page) frees objects with a size other than the one
// they were made with. AddressSanitizer cannot suppress a report by library, so the programs
// that load it (QB_SANITIZER_LOADS_WEB_ENGINE: the application and the test programs of the
// web views) have that check off for the whole program; every other program keeps it.
const char* __asan_default_options()
{
#ifdef QB_SANITIZER_LOADS_WEB_ENGINE
    return "allocator_may_return_null=1:new_delete_type_mismatch=0";
#else
    return "allocator_may_return_null=1";
#endif
}

const char* __lsan_default_options()
{
    return "suppressions=" QB_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "suppressions=" QB_SANITIZER_DIR "/ubsan.supp:print_stacktrace=1:halt_on_error=1";
}

} // extern "C"
