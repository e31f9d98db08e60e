// The ticket edit: the options that a print-quality group implies
// (resolution, Quickel, LPI, JCL quality) follow the ticket's group while a
// ticket is validated, and the ticket's pages-per-sheet choice is carried
// into the private settings block of the DEVMODE converted from it.
#include <cstring>
#include <new>

#include "foundation/vorla_app_flags.h"
#include "print_schema.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "win32/strings.h"

namespace cfg {

namespace {

enum RenameKind { kQuickel, kLpi, kJclQuality };

bool Contains(const std::u16string& s, const char16_t* part) { return s.find(part) != std::u16string::npos; }

bool LocalName(const std::u16string& name, std::u16string& local) {
  BSTR text = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
  if (!text) throw std::bad_alloc();
  return SUCCEEDED(StripNamespacePrefix(local, kSchemaNameChars, text));
}

// Each "psf:Option" child with a name, and its local name when it has one.
template <typename Fn>
HRESULT ForEachOption(IXMLDOMNode* feature, Fn fn) {
  ChildList options(feature);
  for (IXMLDOMNode* option : options.nodes()) {
    if (NodeName(option) != u"psf:Option") continue;
    std::optional<std::u16string> name = AttributeValue(option, u"name");
    if (!name) continue;
    std::u16string local;
    bool hasLocal = LocalName(*name, local);
    HRESULT hr = fn(option, *name, hasLocal ? &local : nullptr);
    if (FAILED(hr)) return hr;
  }
  return options.result();
}

HRESULT Rename(IXMLDOMNode* option, const std::u16string& name) {
  if (name.size() + 1 > kSchemaNameChars) return S_OK;  // would not fit: the option keeps its name
  HRESULT hr = SetAttributeText(option, u"name", name);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  return hr;
}

uint32_t ReadU32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

}  // namespace

bool TicketEditor::IsJobSubmitterHost() {
  CVorlaAppFlags flags;
  return flags.hostNameKey == u"EQXPSJOBSUBMITTER";
}

HRESULT TicketEditor::EditTicket(IXMLDOMDocument2* ticket) {
  if (!ticket) return S_OK;
  // Each pass starts from one page per sheet: a ticket without an n-up
  // choice must not inherit the previous ticket's.
  pagesPerSheet_ = 1;
  ChildList top(ticket);
  for (IXMLDOMNode* child : top.nodes()) {
    if (NodeName(child) != u"psf:PrintTicket") continue;
    if (validating_ == 1) {
      HRESULT hr = PreselectQualityGroup(child);
      if (FAILED(hr)) return hr;
    }
    return EditTicketFeatures(child);
  }
  return top.result();
}

HRESULT TicketEditor::PreselectQualityGroup(IXMLDOMNode* root) {
  ChildList features(root);
  int recognised = 0;
  for (IXMLDOMNode* feature : features.nodes()) {
    std::optional<std::u16string> name = AttributeValue(feature, u"name");
    if (!name) continue;
    HRESULT hr = S_OK;
    if (*name == u"psk:PageOutputQuality") hr = SelectQualityGroupFromTicket(feature), ++recognised;
    else if (*name == u"psk:PageResolution") hr = SelectQualityGroupFromResolution(feature), ++recognised;
    if (FAILED(hr)) return hr;
    if (recognised >= 2) break;
  }
  return features.result();
}

HRESULT TicketEditor::EditTicketFeatures(IXMLDOMNode* root) {
  ChildList features(root);
  HRESULT hr = features.result();
  int handled = 0;
  for (IXMLDOMNode* feature : features.nodes()) {
    std::optional<std::u16string> name = AttributeValue(feature, u"name");
    if (!name) continue;
    std::u16string local;
    LocalName(*name, local);
    bool recognised = true;
    if (*name == u"psk:JobNUpAllDocumentsContiguously") hr = ReadPagesPerSheet(feature);
    else if (*name == u"psk:PageOutputQuality") hr = SelectQualityGroupFromTicket(feature);
    else if (local == u"JobQuickel" || local == u"JobJCLQuickel") hr = RenameOptions(feature, kQuickel);
    else if (*name == u"psk:PageResolution") {
      hr = SelectQualityGroupFromResolution(feature);
      if (SUCCEEDED(hr)) hr = RewriteResolutionOption(feature);
    } else if (local == u"JobJXLpiSelection") hr = RenameOptions(feature, kLpi);
    else if (local == u"JobJCLPrintQuality") hr = RenameOptions(feature, kJclQuality);
    else recognised = false;
    if (FAILED(hr)) return hr;
    if (recognised && ++handled >= 6) break;
  }
  return hr;
}

HRESULT TicketEditor::ReadPagesPerSheet(IXMLDOMNode* feature) {
  ChildList options(feature);
  for (IXMLDOMNode* option : options.nodes()) {
    if (NodeName(option) != u"psf:Option") continue;
    ChildList inner(option);
    if (inner.nodes().empty()) continue;
    IXMLDOMNode* first = inner.nodes().front();
    if (AttributeValue(first, u"name") != std::optional<std::u16string>(u"psk:PagesPerSheet")) continue;
    ChildList value(first);
    std::u16string text = value.nodes().empty() ? std::u16string() : NodeText(value.nodes().front());
    pagesPerSheet_ = static_cast<int32_t>(_wtoi(text.c_str()));
    return S_OK;
  }
  return options.result();
}

HRESULT TicketEditor::SelectQualityGroupFromTicket(IXMLDOMNode* feature) {
  if (IsJobSubmitterHost()) return S_OK;
  return ForEachOption(feature, [&](IXMLDOMNode*, const std::u16string&, const std::u16string* local) {
    if (local) context_->SelectQualityGroup(local);
    return S_OK;
  });
}

HRESULT TicketEditor::SelectQualityGroupFromResolution(IXMLDOMNode* feature) {
  if (!IsJobSubmitterHost()) return S_OK;
  return ForEachOption(feature, [&](IXMLDOMNode*, const std::u16string&, const std::u16string* local) {
    if (!local) return S_OK;
    std::u16string keyword;
    if (Contains(*local, u"300")) keyword = u"300dpi";
    else if (Contains(*local, u"600")) keyword = u"600dpi";
    else if (Contains(*local, u"1200")) keyword = u"1200dpi";
    context_->SelectQualityGroupByResolution(keyword.empty() ? nullptr : &keyword);
    return S_OK;
  });
}

HRESULT TicketEditor::RenameOptions(IXMLDOMNode* feature, int kind) {
  if (validating_ != 1) return S_OK;
  return ForEachOption(feature, [&](IXMLDOMNode* option, const std::u16string& name, const std::u16string* local) {
    if (!local) return S_OK;
    size_t colon = name.find(u':');
    if (colon == std::u16string::npos) return S_OK;  // without a prefix the option keeps its name
    std::u16string prefix = name.substr(0, colon + 1);
    if (kind == kQuickel) {
      const auto& value = context_->quickelValue();
      if (!value) return S_OK;
      return Rename(option, prefix + (Contains(*value, u"bpp") ? u"_" : u"") + *value);
    }
    if (kind == kLpi) {
      const auto& value = context_->lpiValue();
      if (!value) return S_OK;
      bool bare = _wcsicmp(value->c_str(), u"None") == 0 || _wcsicmp(value->c_str(), u"eLowLPI600dpi") == 0;
      return Rename(option, prefix + (bare ? u"" : u"_") + *value);
    }
    const auto& value = context_->jclQualityName();
    if (!value) return S_OK;
    return Rename(option, prefix + *value);
  });
}

HRESULT TicketEditor::RewriteResolutionOption(IXMLDOMNode* feature) {
  if (validating_ != 1) return S_OK;
  const auto& value = context_->resolutionValue();
  if (!value) return S_OK;
  return ForEachOption(feature, [&](IXMLDOMNode* option, const std::u16string& name, const std::u16string*) {
    HRESULT hr = S_OK;
    if (Contains(*value, u"300")) hr = SetOptionValues(option, u"300");
    else if (Contains(*value, u"600")) hr = SetOptionValues(option, u"600");
    else if (Contains(*value, u"1200")) hr = SetOptionValues(option, u"1200");
    if (FAILED(hr)) return hr;
    size_t underscore = name.find(u'_');
    if (underscore == std::u16string::npos) return S_OK;
    return Rename(option, name.substr(0, underscore + 1) + *value);
  });
}

HRESULT TicketEditor::ApplyPagesPerSheetToDevMode(DEVMODEW** devmode, ULONG size) {
  if (!devmode || !*devmode) return S_OK;
  BYTE* bytes = reinterpret_cast<BYTE*>(*devmode);
  const size_t dmSize = (*devmode)->dmSize, extra = (*devmode)->dmDriverExtra;
  // The private area is the last part of the driver extra: only a DEVMODE
  // whose extra holds a whole area, within the bytes handed over, is edited.
  if (extra < kJXStoredSize || dmSize + extra > size) return S_OK;
  BYTE* area = bytes + dmSize + extra - kJXStoredSize;
  if (ReadU32(area + 4) != 0x4A585549u) return S_OK;  // "JXUI"
  DevModeZLIB zlib;
  int ok = 0;
  DWORD expanded = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &expanded, kJXStoredSize);
  if (!block || !ok || expanded < kPagesPerSheetResetOffset + 4) return S_OK;
  if (DWORD index = PagesPerSheetIndex(pagesPerSheet_)) WriteU32(block + kPagesPerSheetOffset, index);
  WriteU32(block + kPagesPerSheetResetOffset, 0);
  zlib.PackTo(area, block, expanded);
  return S_OK;
}

}  // namespace cfg
