// Linked into the libFuzzer builds only: libFuzzer keeps coverage counters
// inside every instrumented module and clears them between runs, so a module
// the package frees (FreeLibrary ends in dlclose) must stay mapped. This
// definition stands in for the C library's for every module of the process.
extern "C" int dlclose(void*) { return 0; }
