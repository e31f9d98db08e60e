// Commands of callback ids without a writer of their own: the queue's helper
// XML file describes them in the small command language.
#include <cstring>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/xml_parser_common.h"
#include "platform/text.h"
#include "render/job/page_frame.h"
#include "render/pjl/pjl_job_header.h"
#include "render/job/render_pdev.h"
#include "render/common/render_settings.h"
#include "win32/oleauto.h"

namespace {

// The element's own text; false when it has none.
bool NodeText(IXMLDOMNode* node, size_t limit, std::u16string* text) {
  BSTR value = nullptr;
  if (FAILED(node->get_text(&value)) || !value) return false;
  std::u16string t(value, SysStringLen(value));
  SysFreeString(value);
  if (t.size() > limit) t.resize(limit);
  *text = std::move(t);
  return true;
}

std::u16string Attribute(IXMLDOMNode* node, const char16_t* name) {
  char16_t* text = nullptr;
  if (!XMLParserBase::GetAttributeText(node, name, &text) || !text) return {};
  std::u16string out = text;
  delete[] text;
  return out;
}

// The numeric value of a decimal text; false for anything else.
bool DecimalValue(const std::u16string& text, unsigned long long* value) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long long v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + static_cast<unsigned>(c - u'0');
  }
  *value = v;
  return true;
}

}  // namespace

HelperXmlFile::HelperXmlFile(const char16_t* path) { loaded_ = path && parser_.Load(path); }

HelperXmlFile::~HelperXmlFile() = default;

bool HelperXmlFile::FindCommand(const std::u16string& id, std::u16string* text) {
  unsigned long long wanted = 0;
  IXMLDOMNodeList* list = loaded_ ? parser_.section(kXmlCommandCallbacks) : nullptr;
  if (!list || !DecimalValue(id, &wanted)) return false;
  LONG count = 0;
  if (FAILED(list->get_length(&count))) return false;
  // The entries are kept in the order of their numeric Value; an entry out
  // of order is still found.
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) != S_OK || !node) continue;
    unsigned long long value = 0;
    const bool match = DecimalValue(Attribute(node, u"Value"), &value) && value == wanted;
    const bool found = match && NodeText(node, kCommandTextChars, text);
    node->Release();
    if (found) return true;
  }
  return false;
}

bool HelperXmlFile::FindOption(const std::u16string& name, std::u16string* text) {
  IXMLDOMNodeList* list = loaded_ ? parser_.section(kXmlCommandStore) : nullptr;
  if (!list) return false;
  LONG count = 0;
  if (FAILED(list->get_length(&count))) return false;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) != S_OK || !node) continue;
    const bool found =
        platform::EqualsNoCase(Attribute(node, u"value"), name) && NodeText(node, kOptionTextChars, text);
    node->Release();
    if (found) return true;
  }
  return false;
}

bool HelperXmlFile::HasColorOption(const std::u16string& name) {
  if (!loaded_) return false;
  IXMLDOMNode* entry = nullptr;
  const bool listed = parser_.FindNodeByName(parser_.section(kXmlColorOptions), name.c_str(), &entry);
  if (entry) entry->Release();
  return listed;
}

std::string ExpandCommandBytes(CJXRenderCommon& common, RenderSettingsSource* source, HelperXmlCommands* xml,
                               DWORD callbackId) {
  const std::string digits = std::to_string(callbackId);
  std::string text;
  if (!common.ExpandXmlCommand(source, xml, std::u16string(digits.begin(), digits.end()), &text)) return {};
  // "$" stands for a zero byte, so the file can carry binary PCL XL.
  for (char& c : text)
    if (c == '$') c = '\0';
  return text;
}

void WriteCommandExpression(PDEVOBJ pdevobj, RenderPDEV* pdev, DWORD callbackId) {
  if (!pdev->renderCommon || !pdevobj->hPrinter) return;
  std::string file;
  if (!ReadDriverOption(pdevobj, "JXXMLFileUsed", &file) || file.empty()) return;
  char16_t* path = nullptr;
  const std::u16string name = platform::FromAnsi(file);
  if (!GetDriverFilePath(pdevobj->hPrinter, &path, name.c_str()) || !path) return;
  HelperXmlFile xml(path);
  delete[] path;
  PdevSettingsSource source(pdevobj, pdev->driverInterface);
  const std::string bytes = ExpandCommandBytes(*pdev->renderCommon, &source, &xml, callbackId);
  if (!bytes.empty()) WriteSpoolBytes(pdevobj, bytes.data(), static_cast<DWORD>(bytes.size()));
}
