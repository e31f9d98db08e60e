// A ticket manager for the tests: each call is appended to the environment
// variable TOV_TICKET_CALLS as "Annotate(name=value,status)" or
// "EndAnnotation(path)".
#include <cstdlib>
#include <string>

namespace {

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += char(*text < 0x80 ? *text : '?');
  return out;
}

void Append(const std::string& call) {
  std::string calls;
  if (const char* old = std::getenv("TOV_TICKET_CALLS")) calls = old;
  if (!calls.empty()) calls += ";";
  setenv("TOV_TICKET_CALLS", (calls + call).c_str(), 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void StartAnnotation(const char16_t* path, const char16_t* printer) {
  Append("StartAnnotation(" + Narrow(path) + "," + Narrow(printer) + ")");
}
extern "C" __attribute__((visibility("default"))) void EndAnnotation(const char16_t* path) {
  Append("EndAnnotation(" + Narrow(path) + ")");
}
extern "C" __attribute__((visibility("default"))) void Annotate(const char16_t* name, const char16_t* value, int status) {
  Append("Annotate(" + Narrow(name) + "=" + Narrow(value) + "," + std::to_string(status) + ")");
}
