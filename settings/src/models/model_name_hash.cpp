#include "settings/models/model_name_hash.h"

// The digest's own functions: the generic interface sets the library up
// (its configuration file and providers) on first use, which took longer
// than all else a job does with a model's name.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <string>
#include <vector>

#include "foundation/xml_parser_base.h"
#include "win32/strings.h"

namespace {

constexpr char kSalt[] = "qzt";
constexpr char kReversedSalt[] = "tzq";

char16_t* CopyWide(const char16_t* text, size_t length) {
  auto* copy = new char16_t[length + 1];
  std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  return copy;
}

}  // namespace

char16_t* HashModelName(char16_t* modelName) {
  if (modelName == nullptr) return nullptr;
  try {
    CharUpperW(modelName);
    const std::u16string upper(modelName);
    if (upper.find(u"DEFAULT") != std::u16string::npos) return CopyWide(upper.data(), upper.size());

    // The salted text must fit the name's length in wide characters plus 7
    // bytes: 3 + name + 3 + the terminating zero.
    const size_t capacity = upper.size() + 7;
    std::string ansi;
    if (!upper.empty()) {
      int needed = WideCharToMultiByte(CP_ACP, 0, upper.data(), static_cast<int>(upper.size()), nullptr, 0,
                                       nullptr, nullptr);
      if (needed <= 0) return nullptr;
      ansi.resize(static_cast<size_t>(needed));
      if (WideCharToMultiByte(CP_ACP, 0, upper.data(), static_cast<int>(upper.size()), ansi.data(), needed,
                              nullptr, nullptr) != needed)
        return nullptr;
    }
    if (ansi.size() > upper.size()) return nullptr;
    std::vector<unsigned char> buffer(capacity, 0);
    std::memcpy(buffer.data(), kSalt, 3);
    std::memcpy(buffer.data() + 3, ansi.data(), ansi.size());
    std::memcpy(buffer.data() + 3 + ansi.size(), kReversedSalt, 3);

    unsigned char digest[MD5_DIGEST_LENGTH];
    if (!MD5(buffer.data(), capacity, digest)) return nullptr;
    char16_t hex[33];
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < 16; ++i) {
      hex[2 * i] = static_cast<char16_t>(kDigits[digest[i] >> 4]);
      hex[2 * i + 1] = static_cast<char16_t>(kDigits[digest[i] & 0x0F]);
    }
    return CopyWide(hex, 32);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// Helper files list a model by its name or by its key. A name the hash
// leaves as it is (the default groups) has no key: it is found by name.
char16_t* HelperXmlModelKey(char16_t* modelName) {
  char16_t* key = HashModelName(modelName);
  if (key && modelName && std::u16string_view(key) == std::u16string_view(modelName)) {
    delete[] key;
    key = new (std::nothrow) char16_t[1]{};
  }
  return key;
}

}  // namespace

void InstallHelperXmlModelKey() { SetModelKeyFunction(HelperXmlModelKey); }
