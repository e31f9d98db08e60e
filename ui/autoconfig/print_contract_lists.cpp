// The combined values of a print-contract device: media sizes and types,
// the secure-print algorithms and key provider, and the custom print-quality
// strings in the user's language.
#include <cstdio>
#include <string>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "bidi/corvex_bidi_connection.h"
#include "bidi/udm_connection.h"
#include "foundation/driver_files.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

using std::u16string;

namespace {

const char16_t* const kSecurePrintNames[] = {u"PC_JOB_STORAGE_ENCRYPTION", u"PC_ENCRYPTION_PASSWORD_TYPE",
                                             u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH",
                                             u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", u"PC_ENCRYPTION_SMARTCARD_TYPE"};

bool Is(const char16_t* name, const char16_t* wanted) { return name && std::u16string_view(name) == wanted; }

// Media answers: an optional FD E8 prefix dropped, the bytes up to the first
// zero taken from the ANSI code page, at most 256 characters.
u16string AnswerText(const BYTE* data, DWORD size) {
  if (size >= 2 && data[0] == 0xFD && data[1] == 0xE8) {
    data += 2;
    size -= 2;
  }
  DWORD n = 0;
  while (n < size && data[n]) ++n;
  u16string text;
  if (n == 0) return text;
  const int units = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data), int(n), nullptr, 0);
  if (units <= 0) return text;
  text.resize(size_t(units));
  MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data), int(n), text.data(), units);
  if (text.size() > 256) text.resize(256);
  return text;
}

u16string Join(const std::vector<u16string>& parts, const char16_t* separator) {
  u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// A length answer as a number: the whole integer when the device answered
// one, else the first byte.
DWORD AnswerNumber(const BYTE* data, DWORD size, int kind) {
  if (kind == kBidiAnswerInteger && size == 4) return DWORD(data[0] | (data[1] << 8) | (data[2] << 16) | (data[3] << 24));
  return data[0];
}

}  // namespace

bool IsPrintContractMediaSizeName(const char16_t* name) {
  return name && PrintContractMediaSizeMap().count(name) != 0;
}

bool IsPrintContractMediaTypeName(const char16_t* name) {
  return name && PrintContractMediaTypeMap().count(name) != 0;
}

bool IsSecurePrintCapabilityName(const char16_t* name) {
  for (const char16_t* n : kSecurePrintNames)
    if (Is(name, n)) return true;
  return false;
}

bool CollectMediaSizeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists) {
  if (!IsPrintContractMediaSizeName(name)) return false;
  const auto& row = PrintContractMediaSizeMap().at(name);
  if (data && lists && AnswerText(data, size) == row.first) lists->mediaSizes.emplace_back(row.second);
  return true;
}

bool CollectMediaTypeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists) {
  if (!IsPrintContractMediaTypeName(name)) return false;
  if (!data || !lists) return true;
  const u16string text = AnswerText(data, size);
  // Any row may match, in the map's key order.
  for (const auto& [key, row] : PrintContractMediaTypeMap())
    if (text == row.first) {
      lists->mediaTypes.emplace_back(row.second);
      break;
    }
  return true;
}

bool CBIDI::WriteCacheDword(const char16_t* name, DWORD value) {
  return printer() && SetPrinterDataExW(printer(), kBidiCacheKey, name, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                                        4) == ERROR_SUCCESS;
}

bool CBIDI::WriteCacheText(const char16_t* name, const u16string& text) {
  return printer() && SetPrinterDataExW(printer(), kBidiCacheKey, name, REG_SZ,
                                        reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                        DWORD((text.size() + 1) * 2)) == ERROR_SUCCESS;
}

bool CBIDI::HandlePrintContractAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                                      PrintContractCapabilityLists* lists) {
  if (!data || size == 0) return false;
  if (CollectMediaSizeAnswer(name, data, size, lists)) return true;
  if (HandleSecurePrintAnswer(name, data, size, kind, lists)) return true;
  if (GetPrintContractVersion(printer()) >= 7 && lists && lists->hasMediaTypes &&
      CollectMediaTypeAnswer(name, data, size, lists))
    return true;
  return false;
}

bool CBIDI::HandleSecurePrintAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                                    PrintContractCapabilityLists* lists) {
  if (!IsSecurePrintCapabilityName(name) || !data || size == 0 || !lists) return false;
  if (Is(name, u"PC_JOB_STORAGE_ENCRYPTION")) return CollectEncryptionAlgorithms(data, size, lists);
  if (lists->encryptionAlgorithms.empty()) return false;
  const BYTE b = data[0];
  if (Is(name, u"PC_ENCRYPTION_SMARTCARD_TYPE")) {
    WriteCacheDword(u"PC_ENCRYPTION_SMARTCARD_TYPE", b == 2 ? 2 : 1);
    return true;
  }
  if (Is(name, u"PC_ENCRYPTION_PASSWORD_TYPE")) {
    lists->keyProviderParts.emplace_back(b == 1 || b == 3 ? u"unicode" : u"numeric");
    if (b == 2 || b == 3) {
      WriteCacheDword(u"PC_ENCRYPTION_PASSWORD_TYPE", b);
    } else if (passwordTypeResetAllowed) {
      DWORD type = 0, needed = 0;
      BYTE probe[8];
      if (GetPrinterDataExW(printer(), kBidiCacheKey, u"PC_ENCRYPTION_PASSWORD_TYPE", &type, probe, sizeof probe,
                            &needed) == ERROR_SUCCESS &&
          needed <= 4)
        DeletePrinterDataExW(printer(), kBidiCacheKey, u"PC_ENCRYPTION_PASSWORD_TYPE");
    }
    return true;
  }
  // The minimum and maximum length.
  char text[16];
  std::snprintf(text, sizeof text, "%u", unsigned(AnswerNumber(data, size, kind)));
  lists->keyProviderParts.push_back(platform::FromUtf8(text));
  return true;
}

bool CBIDI::CollectEncryptionAlgorithms(const BYTE* data, DWORD size, PrintContractCapabilityLists* lists) {
  if (!data || !lists) return false;
  DWORD n = 0;
  while (n < size && data[n]) ++n;
  const std::string text(reinterpret_cast<const char*>(data), n);
  bool found = false;
  auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
  if (has("aes128")) {
    lists->encryptionAlgorithms.emplace_back(u"AES_128");
    found = true;
  }
  if (has("aes256")) {
    lists->encryptionAlgorithms.emplace_back(u"AES_256");
    found = true;
  }
  if (has("RSAkey")) {
    lists->encryptionAlgorithms.emplace_back(u"RSA_KEY");
    WriteCacheDword(u"PC_ENCRYPTION_PASSWORD_TYPE", 3);
    passwordTypeResetAllowed = false;
    found = true;
  }
  if (has("RSASmartCard")) {
    lists->encryptionAlgorithms.emplace_back(u"RSASmartCard");
    WriteCacheDword(u"PC_ENCRYPTION_SMARTCARD_TYPE", 2);
    passwordTypeResetAllowed = false;
    found = true;
  }
  return found;
}

bool CBIDI::WriteMediaSizeList(PrintContractCapabilityLists* lists) {
  if (!lists || lists->mediaSizes.empty()) return false;
  lists->mediaSizes.emplace_back(u"custom");
  return WriteCacheText(u"MediaSize", Join(lists->mediaSizes, u";"));
}

bool CBIDI::WriteMediaTypeList(PrintContractCapabilityLists* lists) {
  if (!lists || lists->mediaTypes.empty()) return false;
  lists->mediaTypes.emplace_back(u"auto");
  return WriteCacheText(u"MediaType", Join(lists->mediaTypes, u";"));
}

bool CBIDI::WriteEncryptionAlgorithmList(PrintContractCapabilityLists* lists) {
  if (!lists || lists->encryptionAlgorithms.empty()) return false;
  std::vector<u16string> reversed(lists->encryptionAlgorithms.rbegin(), lists->encryptionAlgorithms.rend());
  return WriteCacheText(u"SecurePrintEncryptionAlgorithms", Join(reversed, u";"));
}

bool CBIDI::WriteKeyProviderList(PrintContractCapabilityLists* lists) {
  if (!lists || lists->keyProviderParts.empty()) return false;
  bool unicode = false;
  for (const u16string& part : lists->keyProviderParts) unicode = unicode || part == u"unicode";
  const u16string text =
      u16string(unicode ? u"os_GwgcxtfaGvetlrgt_q2={" : u"jx_EmbeddedPin_v1={") + Join(lists->keyProviderParts, u",") + u"}";
  return WriteCacheText(u"SecurePrintKeyProviders", text);
}

void CBIDI::RefreshCustomQualityStrings(QPrint::BidiPrinterConnectionIntf* connection, HANDLE queue) {
  if (!connection || !queue) return;
  char16_t code[4] = {};
  GetHelpLanguageCode(GetUserDefaultUILanguage(), code);
  u16string language(code);
  for (char16_t& c : language)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  if (language == u"ht") language = u"zh-tw";
  if (language == u"hc") language = u"zh-cn";
  for (int mode = 1; mode <= 3; ++mode) {
    const u16string name = u"PQ_CUSTOM" + platform::FromUtf8(std::to_string(mode)) + u"_DISPLAY_TAG";
    int32_t kind;
    {
      PrinterPort port(printerName().c_str(), nullptr);
      port.ClassifyPort(true);
      kind = port.kind();
    }
    DWORD id = 0, type = 0, needed = 0;
    if (GetPrinterDataExW(queue, kBidiCacheKey, name.c_str(), &type, reinterpret_cast<BYTE*>(&id), 4, &needed) !=
            ERROR_SUCCESS ||
        id < 21 || id > 999)
      continue;
    if (kind == PORT_KIND_USB || kind == PORT_KIND_WSD) {
      auto* udm = kind == PORT_KIND_WSD ? dynamic_cast<QPrint::WSDConnection*>(connection)
                                        : dynamic_cast<QPrint::UDMConnection*>(connection);
      if (udm) udm->GetDeviceLocaleStrings(queue, nullptr, name, language, int(id));
    } else if (auto* corvex = dynamic_cast<QPrint::CorvexBidiConnection*>(connection)) {
      corvex->GetDeviceLocaleStrings(queue, printerName(), name, language, int(id));
    }
  }
}
