// Built into every test executable of a sanitizer build (the runtimes look for these functions in
// the executable).

#ifndef VESMER_UBSAN_SUPPRESSIONS
    #error "VESMER_UBSAN_SUPPRESSIONS must name the suppression file"
#endif

extern "C" const char* __ubsan_default_options();
extern "C" const char* __asan_default_options();

// Undefined behaviour is compiled recoverable so that the reports from code that is not ours can be
// suppressed by name (ubsan.supp); every other report still ends the run.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VESMER_UBSAN_SUPPRESSIONS;
}

// Memory the system cannot give comes back as null, as it does without the sanitizer, so that the
// tests of what the plug-in does then run here too.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
