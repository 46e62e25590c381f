// The sanitizers' options for every test program: a finding ends the test at once, leaks count as
// findings. Compiled in, so they hold however the program is started (by CTest, by hand, under a
// debugger); a sanitizer variable in the environment still wins.
extern "C" {

const char* __asan_default_options();
const char* __ubsan_default_options();
const char* __tsan_default_options();
const char* __lsan_default_suppressions();

const char* __asan_default_options() { return "halt_on_error=1:detect_leaks=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
// The suppressions name reports that lie entirely inside uninstrumented system libraries (see the file).
const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" TOLVI_TSAN_SUPPRESSIONS;
}

// OpenSSL keeps a random generator per thread, freed by a thread-exit handler. A pool thread that is
// still winding down while the program exits leaves it unfreed when the leak check runs (seen about
// once in a few thousand test processes). Nothing of ours is allocated inside the library.
const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }

}
