// Linked into every program of the sanitizer build: the address checker's
// defaults, read before ASAN_OPTIONS (which still overrides each of them).
//
// The checker keeps freed blocks out of use until 256 MiB of them have
// gathered, so a program that allocates and frees a lot (a sheet opening
// paints every window onto a surface of its own) keeps taking fresh pages:
// a third of such a run went to the page faults and to poisoning the new
// blocks. Eight mebibytes still catch a use shortly after free, which is
// where such faults show, at a third of the time and memory. A program a
// test starts gets the same defaults, whatever ASAN_OPTIONS it is handed.
extern "C" [[gnu::visibility("default"), gnu::used]] const char* __asan_default_options() {
  return "quarantine_size_mb=8";
}
