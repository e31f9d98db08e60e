// A module the accounting tests configure as an accounting, delivery or
// completion module: each export appends what it was given, one line, to
// the file named by JOB_SINK_OUT (texts as UTF-8, "(null)" for none).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define SINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string Utf8(const char16_t* s) {
  if (!s) return "(null)";
  std::string out;
  for (; *s; ++s) {
    uint32_t c = *s;
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++s - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Append(const std::string& line) {
  const char* path = std::getenv("JOB_SINK_OUT");
  if (!path) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::string Five(const char* name, const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d,
                 uint32_t job) {
  return std::string(name) + "|" + Utf8(a) + "|" + Utf8(b) + "|" + Utf8(c) + "|" + Utf8(d) + "|" +
         std::to_string(job);
}

}  // namespace

SINK_EXPORT int32_t TakeRecord(const char* record) {
  std::string text = record ? record : "(null)";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  Append("record|" + text);
  return 1;
}

SINK_EXPORT int32_t TakeJob(const char16_t* user, const char16_t* server, const char16_t* doc, const char16_t* file,
                            uint32_t job) {
  Append(Five("delivery", user, server, doc, file, job));
  return 2;
}

SINK_EXPORT int32_t JobDone(const char16_t* doc, const char16_t* user, const char16_t* file, const char16_t* server,
                            uint32_t job) {
  Append(Five("completion", doc, user, file, server, job));
  return 3;
}
