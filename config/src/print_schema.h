// Editing of the print-schema documents the real configuration module's
// print-ticket provider makes: what is known of the bound printer (the
// context, gathered once), the capabilities edit, the ticket edit with its
// pages-per-sheet carry into the private DEVMODE area, and the editing
// object that owns them for one provider.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/devmode.h"
#include "win32/xml.h"

class JCTCapabilityTables;

namespace cfg {

// ---- Node helpers shared by the edits ----
inline constexpr size_t kSchemaNameChars = 260;
// The last ':'-separated piece of `qualified` into `out` (at most 259
// characters); E_FAIL for a missing text or one of ':' only. Frees the BSTR.
HRESULT StripNamespacePrefix(std::u16string& out, size_t room, BSTR qualified);
// The node's name (empty on failure).
std::u16string NodeName(IXMLDOMNode* node);
// The attribute node of an element, or null (the caller releases it).
IXMLDOMNode* AttributeNode(IXMLDOMNode* node, const char16_t* name);
// The attribute's value; nullopt when absent.
std::optional<std::u16string> AttributeValue(IXMLDOMNode* node, const char16_t* name);
// Sets the text of the node (an attribute's value); a null node is left alone.
HRESULT SetNodeText(IXMLDOMNode* node, const std::u16string& text);
HRESULT SetAttributeText(IXMLDOMNode* element, const char16_t* name, const std::u16string& text);
std::u16string NodeText(IXMLDOMNode* node);
// The element children of a node, in order (each reference owned by the list).
class ChildList {
 public:
  explicit ChildList(IXMLDOMNode* parent);
  ~ChildList();
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;
  const std::vector<IXMLDOMNode*>& nodes() const { return nodes_; }
  HRESULT result() const { return hr_; }

 private:
  std::vector<IXMLDOMNode*> nodes_;
  HRESULT hr_ = S_OK;
};
// For each child of the option, the first (SetOptionDisplayValue) or every
// (SetOptionValues) "psf:Value" element among that child's children.
HRESULT SetOptionDisplayValue(IXMLDOMNode* option, const std::u16string& text);
HRESULT SetOptionValues(IXMLDOMNode* option, const std::u16string& text);

// ---- What is known of the bound printer ----
class PrintSchemaContext {
 public:
  PrintSchemaContext(const char16_t* printerName, HANDLE printer, int32_t quessa);
  ~PrintSchemaContext();
  PrintSchemaContext(const PrintSchemaContext&) = delete;
  PrintSchemaContext& operator=(const PrintSchemaContext&) = delete;

  void Load();

  bool HasMediaType(const std::u16string& keyword) const;
  // 0 with the name copied (at most 259 characters), 1 when unknown.
  int GetMediaDisplayName(const std::u16string& keyword, std::u16string& out) const;
  bool IsPaperSizeSupported(const std::u16string& keyword) const;
  bool HasQualityGroup(const std::u16string& keyword) const;
  bool HasInputSlot(const std::u16string& keyword) const;
  int32_t GetFirstExtensionTrayPosition() const;
  void SelectQualityGroup(const std::u16string* group);
  void SelectQualityGroupByResolution(const std::u16string* resolution);
  int32_t GetPrintContractLevel();

  int32_t colorFlag() const { return color_; }
  int32_t staplingFlag() const { return stapling_; }
  int32_t modelFamily() const { return family_; }
  DWORD pdlType() const { return pdl_; }
  int32_t quessa() const { return quessa_; }
  HANDLE printer() const { return printer_; }
  const std::optional<std::u16string>& resolutionValue() const { return resolution_; }
  const std::optional<std::u16string>& quickelValue() const { return quickel_; }
  const std::optional<std::u16string>& lpiValue() const { return lpi_; }
  const std::optional<std::u16string>& jclQualityName() const { return jclQuality_; }
  const std::optional<std::u16string>& cachedQualityGroup() const { return cachedGroup_; }
  const std::vector<std::u16string>& qualityGroups() const { return qualityGroups_; }
  const std::vector<std::u16string>& inputSlots() const { return inputSlots_; }
  const std::map<std::u16string, std::u16string>& mediaMap() const { return media_; }
  bool hasPaperSizeMap() const { return paperSizes_ != nullptr; }

 private:
  void LoadUserDefinedMedia();
  void LoadQualityGroups();
  void LoadInputSlots();
  void LoadColorCapability();
  void LoadStapling();
  void LoadModelFamily();
  void LoadPdlType();
  void ComputeDeviceQualityValues(const std::u16string& group);
  void ComputeGroupValues(const std::u16string& group);
  void ReadHelperXmlPath();
  void ClearValues();

  std::unique_ptr<JCTCapabilityTables> tables_;
  HANDLE printer_ = nullptr;
  std::u16string printerName_;
  std::map<std::u16string, std::u16string> media_;
  const std::map<std::u16string, std::u16string>* paperSizes_ = nullptr;
  std::vector<std::u16string> qualityGroups_;
  std::vector<std::u16string> inputSlots_;
  std::optional<std::u16string> cachedGroup_;
  int32_t color_ = 1;
  int32_t stapling_ = 0;
  int32_t family_ = 0;
  DWORD pdl_ = 0;
  int32_t quessa_ = 0;
  std::optional<std::u16string> helperXmlPath_;
  std::optional<std::u16string> resolution_, quickel_, lpi_, jclQuality_;
  std::optional<int32_t> contractLevel_;
};

// ---- The capabilities edit ----
class CapabilitiesEditor {
 public:
  CapabilitiesEditor(const char16_t* printerName, HANDLE printer, PrintSchemaContext* context, int32_t quessa);
  HRESULT EditCapabilities(IXMLDOMDocument2* document);

 private:
  HRESULT EditFeatures(IXMLDOMNode* root);
  // 1 when the feature is one of the seven.
  int EditFeature(IXMLDOMNode* feature, const std::u16string& name, HRESULT* hr);
  HRESULT ForEachOption(IXMLDOMNode* feature, void (CapabilitiesEditor::*edit)(IXMLDOMNode*, const std::u16string&));
  void EditMediaTypeOption(IXMLDOMNode* option, const std::u16string& local);
  void EditMediaSizeOption(IXMLDOMNode* option, const std::u16string& local);
  void EditQualityOption(IXMLDOMNode* option, const std::u16string& local);
  void EditInputBinOption(IXMLDOMNode* option, const std::u16string& local);
  void EditStapleOption(IXMLDOMNode* option, const std::u16string& local);
  void EditColorOption(IXMLDOMNode* option, const std::u16string& local);
  void EditOrientationOption(IXMLDOMNode* option, const std::u16string& local);
  void NameTrayOption(IXMLDOMNode* option, const std::u16string& local);
  void NameLargeCapacityTray(IXMLDOMNode* option, int tray);
  void NameExtensionTray(IXMLDOMNode* option);
  void SetDisplayString(IXMLDOMNode* option, uint32_t id, bool* loaded = nullptr);
  void MarkConstrained(IXMLDOMNode* option);

  PrintSchemaContext* context_;
  std::u16string printerName_;
  HANDLE printer_;
  int32_t quessa_;
  // Per document.
  struct Pass;
  Pass* pass_ = nullptr;
};

// ---- The ticket edit ----
class TicketEditor {
 public:
  explicit TicketEditor(PrintSchemaContext* context) : context_(context) {}
  HRESULT EditTicket(IXMLDOMDocument2* ticket);
  HRESULT ApplyPagesPerSheetToDevMode(DEVMODEW** devmode, ULONG size);
  int32_t pagesPerSheet() const { return pagesPerSheet_; }
  void SetValidating(bool on) { validating_ = on ? 1 : 0; }
  // The host this process passes for is the job submitter (upper-case base
  // name without extension); tests may name another host.
  static bool IsJobSubmitterHost();

 private:
  HRESULT PreselectQualityGroup(IXMLDOMNode* root);
  HRESULT EditTicketFeatures(IXMLDOMNode* root);
  HRESULT ReadPagesPerSheet(IXMLDOMNode* feature);
  HRESULT SelectQualityGroupFromTicket(IXMLDOMNode* feature);
  HRESULT SelectQualityGroupFromResolution(IXMLDOMNode* feature);
  HRESULT RenameOptions(IXMLDOMNode* feature, int kind);
  HRESULT RewriteResolutionOption(IXMLDOMNode* feature);

  int32_t pagesPerSheet_ = 1;
  PrintSchemaContext* context_;
  int32_t validating_ = 0;
};

// ---- The editing object of one provider ----
class PrintSchemaEditor {
 public:
  PrintSchemaEditor(const char16_t* printerName, HANDLE printer);
  ~PrintSchemaEditor();
  PrintSchemaEditor(const PrintSchemaEditor&) = delete;
  PrintSchemaEditor& operator=(const PrintSchemaEditor&) = delete;
  void Release();

  PrintSchemaContext* context() const { return context_.get(); }
  TicketEditor* ticketEditor() const { return ticket_.get(); }
  CapabilitiesEditor* capabilitiesEditor() const { return capabilities_.get(); }
  HANDLE printer() const { return printer_; }
  const std::u16string& printerName() const { return printerName_; }

 private:
  void Initialize(const char16_t* printerName);

  std::u16string printerName_;
  std::unique_ptr<PrintSchemaContext> context_;
  std::unique_ptr<TicketEditor> ticket_;
  std::unique_ptr<CapabilitiesEditor> capabilities_;
  HANDLE printer_ = nullptr;
  int32_t quessa_ = 0;
};

// The pages-per-sheet index of the private settings block for a count
// (0 for counts the block has no index for).
DWORD PagesPerSheetIndex(int32_t pages);
inline constexpr size_t kPagesPerSheetOffset = 2980;
inline constexpr size_t kPagesPerSheetResetOffset = 8768;

}  // namespace cfg
