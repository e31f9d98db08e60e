// The plug-in's own items of the document tree (the layout group with its
// orientation and page-order items), the document-tree callback with its
// context, and the feature dumps of self-test mode.
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "foundation/jx_common.h"
#include "foundation/process_markers.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sibling_components.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

constexpr int kTextChars = 255;

// A 255-character text of the sheet's heap holding string `id` of the
// string module, or its English text; null when the heap gives nothing.
LPWSTR HeapText(CJXHeapManager& heap, HANDLE sheetHeap, HMODULE module, uint32_t id, const char16_t* english) {
  auto* text = static_cast<char16_t*>(heap.Allocate(sheetHeap, kTextChars * sizeof(char16_t)));
  if (!text) return nullptr;
  if (!module || LoadStringForUILanguage(module, id, text, kTextChars) <= 0 || !text[0]) {
    size_t i = 0;
    for (; english[i] && i < kTextChars - 1; ++i) text[i] = english[i];
    text[i] = 0;
  }
  return text;
}

void SetTwoOptionTexts(OPTTYPE* type, LPWSTR first, LPWSTR second, bool clearIcons) {
  if (!type || !type->pOptParam || type->Count < 2) return;
  type->pOptParam[0].pData = first;
  type->pOptParam[1].pData = second;
  if (clearIcons) type->pOptParam[0].IconID = type->pOptParam[1].IconID = 0;
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    const char32_t c = *text;
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  }
  return out;
}

std::string Escaped(const char16_t* text) {
  std::string out;
  for (char c : Utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string CatalogXml(const JXFeatureCatalog& catalog) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Features>\n";
  for (const JXFeatureCatalogEntry* e : catalog.entries) {
    if (!e) continue;
    xml += "  <Feature keyword=\"" + Escaped(e->keyword) + "\" name=\"" + Escaped(e->displayName) + "\">\n";
    for (int i = 0; i < e->optionCount; ++i)
      xml += "    <Option keyword=\"" + Escaped(e->options[i].keyword) + "\" name=\"" +
             Escaped(e->options[i].displayName) + "\"/>\n";
    xml += "  </Feature>\n";
  }
  return xml + "</Features>\n";
}

// One line per difference of the first catalogue against the second.
std::string CompareCatalogs(const JXFeatureCatalog& a, const JXFeatureCatalog& b) {
  std::map<std::string, std::map<std::string, std::string>> other;
  for (const JXFeatureCatalogEntry* e : b.entries) {
    if (!e) continue;
    auto& options = other[Utf8(e->keyword)];
    for (int i = 0; i < e->optionCount; ++i) options[Utf8(e->options[i].keyword)] = Utf8(e->options[i].displayName);
  }
  std::string log;
  size_t differences = 0;
  for (const JXFeatureCatalogEntry* e : a.entries) {
    if (!e) continue;
    const std::string keyword = Utf8(e->keyword);
    auto it = other.find(keyword);
    if (it == other.end()) {
      log += "feature " + keyword + " missing in the GPD/PPD helper\n";
      ++differences;
      continue;
    }
    for (int i = 0; i < e->optionCount; ++i) {
      const std::string option = Utf8(e->options[i].keyword);
      if (!it->second.count(option)) {
        log += "option " + keyword + "." + option + " missing in the GPD/PPD helper\n";
        ++differences;
      }
    }
  }
  return log + std::to_string(differences) + " difference(s)\n";
}

bool WriteWholeFile(const std::u16string& path, const std::string& data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
  CloseHandle(file);
  return ok;
}

// The current user's SID text, for an access list that admits only them.
std::u16string CurrentUserSid() {
  char16_t name[257] = {};
  DWORD chars = 257;
  if (!GetUserNameW(name, &chars)) return {};
  BYTE sid[80] = {};
  DWORD sidSize = sizeof sid;
  char16_t domain[257] = {};
  DWORD domainChars = 257;
  SID_NAME_USE use{};
  if (!LookupAccountNameW(nullptr, name, sid, &sidSize, domain, &domainChars, &use)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text) || !text) return {};
  std::u16string out(text);
  LocalFree(text);
  return out;
}

}  // namespace

bool GetSelfTestFolder(std::u16string* folder) {
  if (!IsSelfTestMode() || !folder) return false;
  // A folder the switch names, else a folder of the user's temporary folder.
  std::u16string path;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char16_t text[MAX_PATH] = {};
    DWORD size = sizeof text - sizeof(char16_t), type = 0;
    if (RegQueryValueExW(key, u"SelfTestFolder", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
      path = text;
    RegCloseKey(key);
  }
  if (path.empty()) {
    char16_t temp[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (!n || n >= MAX_PATH) return false;
    path = temp;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += u"tovselftest";
  }
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // Only the user who runs the dump can read or replace what it writes.
  const std::u16string sid = CurrentUserSid();
  if (sid.empty()) return false;
  const std::u16string sddl = u"D:P(A;OICI;FA;;;" + sid + u")";
  if (!SetFileAccessList(path, sddl.c_str())) return false;
  *folder = path + u"\\";
  return true;
}

int CJXPrintUI::AddLayoutOptionItems() {
  OEMCUIPPARAM* caller = treeView_.platformParam();
  OEMCUIPPARAM* copy = commonUIParam_;
  if (!caller || !copy) return 1;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE sheetHeap = copy->hOEMHeap;
  CJXHeapManager& heap = treeView_.heapManager();
  OPTITEM* items = caller->pOEMOptItems;
  if (items && caller->cOEMOptItems >= 3) {
    std::memset(items, 0, sizeof(OPTITEM) * caller->cOEMOptItems);
    BYTE* block = CommonUIBlock();
    const bool nativeHidden = helper && IsNativeUIHidden(helper->GetPrinterHandle(), block, block ? kJXExpandedSize : 0);

    OPTITEM& group = items[0];
    group.cbSize = OPTITEM_CBSIZE;
    group.Level = 1;
    group.DMPubID = 0;
    group.Flags &= ~OPTIF_COLLAPSE;
    group.pName = HeapText(heap, sheetHeap, stringModule_, 3004, u"Layout Options");
    group.Sel = 0;
    group.pOptType = nullptr;
    group.HelpIndex = 15251;
    group.pOIExt = &optionHelp_;
    group.Flags |= OPTIF_HAS_POIEXT;
    if (helper && (nativeHidden || !PrintProcessorSupportsReverseOrder(helper->GetPrinterHandle())))
      group.Flags |= OPTIF_HIDE;

    OPTITEM* core = nullptr;
    if (helper && helper->GetFeatureItem(FeatureIdArg(kFeatureIdOrientation), &core, 0, 0) == kCoreOk && core) {
      OPTITEM& orientation = items[1];
      orientation.cbSize = OPTITEM_CBSIZE;
      orientation.Level = 2;
      // The core's item is hidden by now (this item replaces it): its hide
      // flag is not taken over.
      orientation.Flags = (core->Flags & ~OPTIF_HIDE) | OPTIF_HAS_POIEXT;
      orientation.DMPubID = 103;
      orientation.HelpIndex = 15200;
      orientation.pOIExt = &optionHelp_;
      orientation.pName = HeapText(heap, sheetHeap, stringModule_, 3021, u"Orientation");
      const DEVMODEW* dm = copy->pPublicDM;
      orientation.Sel = dm && dm->dmOrientation == DMORIENT_PORTRAIT ? 0 : 1;
      orientation.pOptType = core->pOptType;
      SetTwoOptionTexts(orientation.pOptType, HeapText(heap, sheetHeap, stringModule_, 3072, u"Portrait"),
                        HeapText(heap, sheetHeap, stringModule_, 3073, u"Landscape"), true);
    }
    core = nullptr;
    if (helper && helper->GetFeatureItem(FeatureIdArg(17), &core, 0, 0) == kCoreOk && core) {
      OPTITEM& order = items[2];
      order.cbSize = OPTITEM_CBSIZE;
      order.Level = 2;
      order.Flags = core->Flags | OPTIF_HAS_POIEXT;
      if (nativeHidden) order.Flags |= OPTIF_HIDE;
      else order.Flags &= ~OPTIF_HIDE;
      order.DMPubID = 104;
      order.HelpIndex = 15201;
      order.pOIExt = &optionHelp_;
      order.pName = core->pName;
      order.Sel = core->Sel;
      order.pOptType = core->pOptType;
      SetTwoOptionTexts(order.pOptType, HeapText(heap, sheetHeap, stringModule_, 3074, u"Front to Back"),
                        HeapText(heap, sheetHeap, stringModule_, 3075, u"Back to Front"), false);
    }
  }
  // The document tree's callback and the context it works in.
  caller->OEMCUIPCallback = reinterpret_cast<PVOID>(&CJXTreeView::DocumentPropertyCallback);
  copy->OEMCUIPCallback = caller->OEMCUIPCallback;
  auto* context = static_cast<SheetUserData*>(heap.Allocate(sheetHeap, sizeof(SheetUserData)));
  if (context) {
    context->engine = &treeView_;
    context->queueInfo = &queueInfo_;
    context->xmlParser = GetXmlParser();
    context->settings = treeView_.workingSettings().Data();
    context->ui = this;
    caller->pOEMUserData = context;
    copy->pOEMUserData = context;
  }
  return 1;
}

void CJXPrintUI::DumpSelfTestFeatures(DWORD mode, OEMCUIPPARAM* param) {
  std::u16string folder;
  if (!param || !GetSelfTestFolder(&folder)) return;
  const bool document = mode == OEMCUIP_DOCPROP;
  const std::u16string featureFile =
      folder + (document ? u"feature_DocProp_oemCUICoreHelper.xml" : u"feature_PrnProp_oemCUICoreHelper.xml");
  const std::u16string helperFile = folder + u"feature_GPDPPDHelper.xml";
  const std::u16string logFile = folder + (document ? u"logFile_DocProp.log" : u"logFile_PrnProp.log");
  JXFeatureCatalog* own = coreUIHelper_ ? coreUIHelper_->CreateFeatureCatalog(mode) : nullptr;
  DWORD size = 0;
  if (param->pPublicDM) size = DWORD(param->pPublicDM->dmSize) + param->pPublicDM->dmDriverExtra;
  auto* other = new (std::nothrow)
      CoreGPDPPDHelper(printCoreHelper_, param->pPublicDM, size, param->hPrinter, param->pPrinterName, stringModule_);
  JXFeatureCatalog* theirs = nullptr;
  if (other) {
    other->SetPDLType(devmodeHandler_ ? devmodeHandler_->knownPdlType() : 0);
    theirs = other->CreateFeatureCatalog(mode);
  }
  if (own && theirs) {
    WriteWholeFile(featureFile, CatalogXml(*own));
    WriteWholeFile(helperFile, CatalogXml(*theirs));
    WriteWholeFile(logFile, CompareCatalogs(*own, *theirs));
    WriteSelfTestNames(featureFile.c_str(), helperFile.c_str(), logFile.c_str(), document ? 1 : 2);
  }
  delete other;
  FreeFeatureCatalog(own);
  FreeFeatureCatalog(theirs);
}
