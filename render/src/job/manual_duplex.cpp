// Manual-duplex settings of the helper XML and the second-pass dialog decision.
#include "settings/models/model_name_hash.h"
#include "render/job/manual_duplex.h"

#include "foundation/xml_parser_common.h"
#include "platform/text.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/user.h"

#include <vector>

#include "platform/text.h"

namespace {
bool Eq(const std::u16string& a, const char16_t* b) { return platform::EqualsNoCase(a, b); }

std::u16string StripBackslashes(const std::u16string& name) {
  size_t start = name.find_first_not_of(u'\\');
  return start == std::u16string::npos ? std::u16string() : name.substr(start);
}
}  // namespace

void ApplyManualDuplexXmlItem(const std::u16string& name, const std::u16string& value, ManualDuplexXmlSettings& s) {
  if (Eq(name, u"JXMapManualFeedToTray1")) {
    s.mapManualFeedToTray1 = Eq(value, u"TRUE") ? 1 : 0;
  } else if (Eq(name, u"JXManualDuplexPageOrder")) {
    s.order = Eq(value, u"OddPagesFirst") ? 0 : 1;
  } else if (Eq(name, u"JXManualDuplexDialogModel")) {
    s.modal = Eq(value, u"Modal") ? 1 : 0;
  } else if (Eq(name, u"JXManualDuplexPageRotate")) {
    s.rotate = Eq(value, u"UserRotate") ? 1 : 0;
    s.rotateItemSeen = true;
  }
}

void FinishManualDuplexXmlSettings(bool gpdHasOrientRotate180, ManualDuplexXmlSettings& s) {
  if (!s.rotateItemSeen) s.rotate = gpdHasOrientRotate180 ? 0 : 1;
}

std::u16string MarkManualDuplexDisplayed(const std::u16string& parameters) {
  if (parameters.empty()) return kManualDuplexDisplayedMarker;
  // Items of the parameter string are separated by a blank.
  return std::u16string(kManualDuplexDisplayedMarker) + u" " + parameters;
}

ManualDuplexDialogDecision DecideManualDuplexDialog(const ManualDuplexDialogInput& in) {
  ManualDuplexDialogDecision d;
  if (in.inputSize != 64) return d;
  if (in.haveJob) {
    std::u16string type = platform::ToUpper(in.dataType);
    if (type.find(u"RAW") != std::u16string::npos || type == u"TEXT") return d;
  }
  bool show = in.showDialog;
  if (show) {
    if (in.haveJob) {
      // The dialog belongs to the machine that submitted the job.
      if (!platform::EqualsNoCase(StripBackslashes(in.jobMachine), in.localComputer)) show = false;
      size_t marker = in.parameters.find(kManualDuplexDisplayedMarker);
      if (marker != std::u16string::npos) {
        d.storeParameters = true;
        size_t rest = marker + std::char_traits<char16_t>::length(kManualDuplexDisplayedMarker);
        if (rest < in.parameters.size() && in.parameters[rest] == u' ') ++rest;
        d.parameters = in.parameters.substr(rest);
        show = false;
      }
    }
    if (in.sessionName.find(u"ICA") != std::u16string::npos) show = false;
    if (!show) d.clearShowFlag = true;
  }
  if (!in.manualDuplexOn || !show) return d;
  if (in.modal && !in.endOfPass) return d;
  d.clearShowFlag = true;
  d.show = true;
  return d;
}

ManualDuplexXml ReadManualDuplexXmlSettings(const char16_t* helperXmlPath, const std::u16string& model,
                                            bool gpdHasOrientRotate180, ManualDuplexXmlSettings* s) {
  if (!helperXmlPath || !s || model.empty()) return ManualDuplexXml::Unreadable;
  InstallHelperXmlModelKey();
  CJXXmlParserCommon parser;
  if (!parser.Load(helperXmlPath)) return ManualDuplexXml::Unreadable;
  char16_t name[256] = {};
  model.substr(0, 255).copy(name, 255);
  IXMLDOMNode* group = parser.FindModelGroup(u"ManualDuplex", name);
  if (!group) return ManualDuplexXml::NoModelGroup;
  IXMLDOMNodeList* items = nullptr;
  BSTR query = SysAllocString(u"fname");
  const HRESULT hr = query ? group->selectNodes(query, &items) : E_OUTOFMEMORY;
  SysFreeString(query);
  group->Release();
  if (SUCCEEDED(hr) && items) {
    IXMLDOMNode* item = nullptr;
    while (items->nextNode(&item) == S_OK && item) {
      char16_t* itemName = nullptr;
      char16_t* value = nullptr;
      if (XMLParserBase::GetAttributeText(item, u"name", &itemName) && itemName &&
          XMLParserBase::GetAttributeText(item, u"default", &value) && value)
        ApplyManualDuplexXmlItem(itemName, value, *s);
      delete[] itemName;
      delete[] value;
      item->Release();
    }
    items->Release();
  }
  FinishManualDuplexXmlSettings(gpdHasOrientRotate180, *s);
  return ManualDuplexXml::Read;
}

bool ReadManualDuplexDialogItems(const char16_t* helperXmlPath, const std::u16string& model,
                                 ManualDuplexInstructions* instructions) {
  if (!helperXmlPath || !instructions || model.empty()) return false;
  InstallHelperXmlModelKey();
  CJXXmlParserCommon parser;
  if (!parser.Load(helperXmlPath)) return false;
  char16_t name[256] = {};
  model.substr(0, 255).copy(name, 255);
  IXMLDOMNode* group = parser.FindModelGroup(u"ManualDuplex", name);
  if (!group) return false;
  IXMLDOMNodeList* items = nullptr;
  BSTR query = SysAllocString(u"fname");
  const HRESULT hr = query ? group->selectNodes(query, &items) : E_OUTOFMEMORY;
  SysFreeString(query);
  group->Release();
  if (FAILED(hr) || !items) return true;
  IXMLDOMNode* item = nullptr;
  while (items->nextNode(&item) == S_OK && item) {
    char16_t* itemName = nullptr;
    const bool dialogItems = XMLParserBase::GetAttributeText(item, u"name", &itemName) && itemName &&
                             platform::EqualsNoCase(itemName, u"JXManualDuplexDialogItems");
    delete[] itemName;
    IXMLDOMNodeList* entries = nullptr;
    BSTR options = dialogItems ? SysAllocString(u"option") : nullptr;
    if (options && SUCCEEDED(item->selectNodes(options, &entries)) && entries) {
      IXMLDOMNode* entry = nullptr;
      while (entries->nextNode(&entry) == S_OK && entry) {
        char16_t* value = nullptr;
        if (XMLParserBase::GetAttributeText(entry, u"value", &value) && value)
          StoreManualDuplexDialogItem(value, *instructions);
        delete[] value;
        entry->Release();
      }
      entries->Release();
    }
    SysFreeString(options);
    item->Release();
  }
  items->Release();
  return true;
}

bool MarkManualDuplexDisplayedForRemoteSession(HANDLE printer, const DWORD* jobId, int osKind) {
  if (!printer || !jobId || !*jobId || osKind != 3 || !GetSystemMetrics(SM_REMOTESESSION)) return false;
  DWORD needed = 0;
  GetJobW(printer, *jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return false;
  std::vector<BYTE> job(needed);
  if (!GetJobW(printer, *jobId, 2, job.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<JOB_INFO_2W*>(job.data());
  std::u16string parameters = MarkManualDuplexDisplayed(info->pParameters ? info->pParameters : u"");
  info->pParameters = parameters.data();
  info->Position = JOB_POSITION_UNSPECIFIED;
  return SetJobW(printer, *jobId, 2, job.data(), 0) != FALSE;
}
