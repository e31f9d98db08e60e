// Stand-in of the bidi component installer. Each call of
// InstallEacBidiComponents appends one line "<kind> <printer> <a> <b>" to the
// file TOVSIB41_RECORD_FILE names, and answers TOVSIB41_ANSWER (1, success,
// when unset).
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int InstallEacBidiComponents(int kind, const char* printerName,
                                                                              long a, long b) {
  if (const char* file = std::getenv("TOVSIB41_RECORD_FILE")) {
    if (FILE* out = std::fopen(file, "ab")) {
      std::fprintf(out, "%d %s %ld %ld\n", kind, printerName ? printerName : "(null)", a, b);
      std::fclose(out);
    }
  }
  const char* answer = std::getenv("TOVSIB41_ANSWER");
  return answer ? std::atoi(answer) : 1;
}
