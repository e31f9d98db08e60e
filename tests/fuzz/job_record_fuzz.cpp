// A job's accounting record made from what the application and the spooler
// give (document name, user id, printer name, file argument: any UTF-16
// units; any numbers): the record is XML every parser reads, and its texts
// and numbers read back as they were, but for characters XML cannot carry,
// which read back as U+FFFD.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "accounting/job_record.h"
#include "fuzz_fixture.h"
#include "platform/text.h"

namespace {

// The text as the record carries it: XML's forbidden characters replaced,
// and line ends read as XML reads them (CR LF and a lone CR as LF).
std::string Expected(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.push_back(u'\n');
    } else if ((c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF) {
      out.push_back(u'\xfffd');
    } else {
      out.push_back(c);
    }
  }
  return platform::ToUtf8(out);
}

// A text up to its first U+0000, as the caller's C string ends there.
std::u16string CString(const std::u16string& text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root: the record names this machine and user
  tovfuzz::Bytes in(data, size);
  const std::u16string document = CString(in.Wide()), user = CString(in.Wide()), printer = CString(in.Wide()),
                       file = CString(in.Wide());
  accounting::JobRecordFields fields;
  fields.documentName = document.c_str();
  fields.userId = user.c_str();
  fields.serverPrinterName = printer.c_str();
  fields.fileArgument = file.c_str();
  fields.jobId = int32_t(in.Dword());
  fields.pages = int32_t(in.Dword());
  fields.copies = int32_t(in.Dword());
  fields.duplex = int32_t(in.Dword());
  fields.pagesPerSheet = int32_t(in.Dword());
  SYSTEMTIME now{2026, 12, 5, 18, 3, 4, 5, 6};
  const std::string record = accounting::BuildJobRecord(fields, now);

  xmlDocPtr doc = xmlReadMemory(record.data(), int(record.size()), "record.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) std::abort();  // the server could not read it
  std::map<std::string, std::string> read;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "jxomniraprint") != 0) std::abort();
  for (xmlNodePtr n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    xmlChar* text = xmlNodeGetContent(n);
    read[reinterpret_cast<const char*>(n->name)] = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
  }
  xmlFreeDoc(doc);
  if (read["DocName"] != Expected(document) || read["UserId"] != Expected(user) ||
      read["PrinterName"] != Expected(printer))
    std::abort();
  if (read["JobId"] != std::to_string(fields.jobId) || read["Pages"] != std::to_string(fields.pages) ||
      read["Copies"] != std::to_string(fields.copies) || read["Duplex"] != std::to_string(fields.duplex) ||
      read["PagesPerSheet"] != std::to_string(fields.pagesPerSheet))
    std::abort();
  // A spooled size ("N.bytes") goes to the server as the spooler gave it.
  if (file.find(u".bytes") != std::u16string::npos && file.find(u"-1") == std::u16string::npos &&
      read["FileSize"] != Expected(file))
    std::abort();
  return 0;
}
