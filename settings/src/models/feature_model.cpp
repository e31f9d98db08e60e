#include "settings/models/model_name_hash.h"
#include "settings/models/feature_model.h"

#include <string>
#include <vector>

#include "foundation/jx_common.h"
#include "foundation/print_contract_caps.h"
#include "foundation/user_printer_settings.h"
#include "foundation/xml_parser_base.h"
#include "win32/spooler.h"

namespace {

constexpr char16_t kFeatureModelKey[] = u"FeatureModel";

// A printer handle opened by name for the duration of one source's question.
class Printer {
 public:
  Printer(MultiTypeString& name, bool allAccess) {
    if (name.IsEmpty()) return;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    std::u16string n(name.GetWide());
    if (!OpenPrinterW(const_cast<LPWSTR>(n.c_str()), &handle_, allAccess ? &defaults : nullptr)) handle_ = nullptr;
  }
  ~Printer() {
    if (handle_) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

void AppendTag(MultiTypeString& text, const char16_t* source, int32_t state) {
  if (state < -1 || state > 1) return;
  std::u16string tag = std::u16string(u"[") + source + u":" + (state == -1 ? u"-1" : state == 0 ? u"0" : u"1") + u"]";
  text.Append(tag.c_str());
}

bool ParseTag(MultiTypeString& text, const char16_t* source, int32_t& state) {
  for (int32_t value : {-1, 0, 1}) {
    std::u16string tag = std::u16string(u"[") + source + u":" + (value == -1 ? u"-1" : value == 0 ? u"0" : u"1") + u"]";
    if (text.Find(tag.c_str(), 0) >= 0) {
      text.Remove(tag.c_str());
      state = value;
      return true;
    }
  }
  return false;
}

// The model name of the queue: the one the feature manager was given for a
// printer-selection queue, else the queue's own "Model".
std::u16string QueueModelName(HANDLE printer, MultiTypeString& storedModel) {
  if (IsQuessaPrinter(printer)) return storedModel.IsEmpty() ? u"" : std::u16string(storedModel.GetWide());
  std::u16string model;
  if (!GetPrinterDataExString(printer, u"PrinterDriverData", u"Model", model)) return u"";
  return model;
}

}  // namespace

FeatureModel::FeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName,
                           const MultiTypeString& key, const MultiTypeString& initialValue)
    : printerName_(printerName), modelName_(modelName), key_(key), value_(initialValue) {}

FeatureModel::~FeatureModel() = default;

bool FeatureModel::IsLocked() { return false; }
bool FeatureModel::IsSupported() { return supported_; }

bool FeatureModel::Refresh(bool force) {
  bool unknown = jctState_ == -1 && dxmlState_ == -1 && gpdState_ == -1 && regState_ == -1;
  if (!unknown && !force) return true;
  Reset();
  return Evaluate();
}

bool FeatureModel::Evaluate() {
  bool result = QueryRegistry(key_);
  if (!result) result = QueryJCT();
  if (!result) result = QueryDXML();
  if (!result) result = QueryGPD();
  supported_ = jctState_ == 1 || dxmlState_ == 1 || gpdState_ == 1 || regState_ == 1;
  return result;
}

bool FeatureModel::Persist() { return WriteState(key_); }

MultiTypeString FeatureModel::GetStateText() {
  MultiTypeString text(u"");
  AppendJCTState(text);
  AppendGPDState(text);
  AppendDXMLState(text);
  AppendValue(text);
  return text;
}

bool FeatureModel::SetStateText(MultiTypeString& text) {
  MultiTypeString copy(text);
  if (!ParseJCTState(copy) || !ParseGPDState(copy) || !ParseDXMLState(copy)) return false;
  // The state text that is written carries no REG tag (the model's own
  // persisted state is what is being read); it is taken when present.
  ParseREGState(copy);
  return AcceptStateText(copy);
}

void FeatureModel::Reset() {
  supported_ = false;
  jctState_ = dxmlState_ = gpdState_ = regState_ = -1;
}

bool FeatureModel::WriteState(MultiTypeString& name) {
  MultiTypeString text = GetStateText();
  if (text.IsEmpty()) return false;
  Printer printer(printerName_, true);
  if (!printer) return false;
  std::string narrow(text.GetNarrow());
  std::u16string valueName(name.GetWide());
  SetPrinterDataExW(printer.get(), kFeatureModelKey, valueName.c_str(), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char*>(narrow.c_str())), static_cast<DWORD>(narrow.size() + 1));
  return true;
}

bool FeatureModel::QueryRegistry(MultiTypeString& name) {
  Printer printer(printerName_, false);
  if (!printer) return false;
  std::u16string valueName(name.GetWide());
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer.get(), kFeatureModelKey, valueName.c_str(), &type, nullptr, 0, &needed) !=
          ERROR_MORE_DATA ||
      needed == 0)
    return false;
  std::vector<char> buffer(needed + 1, 0);
  DWORD read = 0;
  if (GetPrinterDataExW(printer.get(), kFeatureModelKey, valueName.c_str(), &type,
                        reinterpret_cast<LPBYTE>(buffer.data()), needed, &read) != ERROR_SUCCESS)
    buffer.assign(needed + 1, 0);
  MultiTypeString text(buffer.data());
  if (text.IsEmpty()) return false;
  return SetStateText(text);
}

bool FeatureModel::QueryJCT() {
  jctState_ = 0;
  return false;
}
bool FeatureModel::QueryDXML() {
  dxmlState_ = 0;
  return false;
}
bool FeatureModel::QueryGPD() {
  gpdState_ = 0;
  return false;
}

void FeatureModel::AppendJCTState(MultiTypeString& text) { AppendTag(text, u"JCT", jctState_); }
void FeatureModel::AppendDXMLState(MultiTypeString& text) { AppendTag(text, u"DXML", dxmlState_); }
void FeatureModel::AppendREGState(MultiTypeString& text) { AppendTag(text, u"REG", regState_); }
void FeatureModel::AppendGPDState(MultiTypeString& text) { AppendTag(text, u"GPD", gpdState_); }
void FeatureModel::AppendValue(MultiTypeString& text) { text.Append(value_); }

bool FeatureModel::ParseJCTState(MultiTypeString& text) { return ParseTag(text, u"JCT", jctState_); }
bool FeatureModel::ParseDXMLState(MultiTypeString& text) { return ParseTag(text, u"DXML", dxmlState_); }
bool FeatureModel::ParseREGState(MultiTypeString& text) { return ParseTag(text, u"REG", regState_); }
bool FeatureModel::ParseGPDState(MultiTypeString& text) { return ParseTag(text, u"GPD", gpdState_); }

bool FeatureModel::AcceptStateText(MultiTypeString& rest) {
  // What follows the tags is the value that was persisted with them.
  if (!rest.IsEmpty()) value_ = rest;
  return true;
}

BooleanFeatureModel::BooleanFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName,
                                         const MultiTypeString& key, const MultiTypeString& initialValue,
                                         const MultiTypeString& onText, const MultiTypeString& offText)
    : FeatureModel(printerName, modelName, key, initialValue), onText_(onText), offText_(offText) {}

BooleanFeatureModel::~BooleanFeatureModel() = default;

bool BooleanFeatureModel::QueryPrinterData(const char16_t* keyName, int32_t& state) {
  std::u16string text;
  bool answered = false;
  {
    Printer printer(printerName_, false);
    if (printer) answered = GetPrinterDataExString(printer.get(), keyName, key_.GetWide(), text);
  }
  MultiTypeString read(text);
  if (answered && (read.Equals(onText_) || read.Equals(offText_))) {
    value_ = read;
    state = 1;
  } else {
    state = 0;
  }
  return answered;
}

bool BooleanFeatureModel::QueryJCT() { return QueryPrinterData(u"PrinterDriverData\\JCTData", jctState_); }
bool BooleanFeatureModel::QueryDXML() { return QueryPrinterData(u"PrinterDriverData\\XMLData", dxmlState_); }
bool BooleanFeatureModel::IsOn() { return IsOnValue(value_); }
MultiTypeString BooleanFeatureModel::GetOptionText(bool on) { return on ? onText_ : offText_; }
bool BooleanFeatureModel::IsOnValue(MultiTypeString& text) { return text.Equals(onText_); }

DuplexOrientationFeatureModel::DuplexOrientationFeatureModel(const MultiTypeString& printerName,
                                                             const MultiTypeString& modelName)
    : BooleanFeatureModel(printerName, modelName, u"DuplexOrientation", u"FaceDown", u"FaceUp", u"FaceDown") {}

OutputBinOrientationFeatureModel::OutputBinOrientationFeatureModel(const MultiTypeString& printerName,
                                                                   const MultiTypeString& modelName)
    : BooleanFeatureModel(printerName, modelName, u"OutputBinOrientation", u"FaceDown", u"FaceUp", u"FaceDown") {}

HuelightFeatureModel::HuelightFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName)
    : BooleanFeatureModel(printerName, modelName, u"Huelight", u"enabled", u"enabled", u"disabled") {}

bool HuelightFeatureModel::IsSupported() {
  Printer printer(printerName_, false);
  if (!printer) return false;
  std::u16string model = QueueModelName(printer.get(), modelName_);
  if (model.empty()) return false;
  return IsFullAutoConfigAllowed(printer.get()) && IsMakerModelName(model.c_str()) && supported_;
}

bool HuelightFeatureModel::IsOn() {
  if (!IsSupported()) return false;
  bool on = IsOnValue(value_);
  if (!printerName_.IsEmpty()) {
    Printer printer(printerName_, false);
    std::u16string preset;
    if (printer && GetPrinterDataExString(printer.get(), u"DMCDriverData\\Printing\\OptItems", u"JXHuelight", preset))
      on = preset == u"ON";
  }
  return on;
}

TintoraFeatureModel::TintoraFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName)
    : FeatureModel(printerName, modelName, u"JXTintora", u"") {}

bool TintoraFeatureModel::IsLocked() {
  Printer printer(printerName_, false);
  if (!printer) return false;
  std::u16string lock;
  return GetPrinterDataExString(printer.get(), u"DMCLockData\\printing", u"JXTintora", lock) && lock == u"Lock";
}

InkPdlGrayScaleFeatureModel::InkPdlGrayScaleFeatureModel(const MultiTypeString& printerName,
                                                         const MultiTypeString& modelName)
    : FeatureModel(printerName, modelName, u"JXInkPdlGrayScale", u"") {}

bool InkPdlGrayScaleFeatureModel::QueryRegistry(MultiTypeString&) {
  bool processBlack = false;
  {
    Printer printer(printerName_, false);
    if (printer) {
      CJXCommon common;
      processBlack = common.GetPrintContractLevel(printer.get()) == 2 && IsProcessBlackSupported(printer.get());
    }
  }
  if (processBlack) {
    value_ = u"BlackInkOnly";
    regState_ = 1;
    return true;
  }
  value_ = u"NoCmd";
  regState_ = 0;
  return false;
}

bool InkPdlGrayScaleFeatureModel::QueryDXML() {
  Printer printer(printerName_, false);
  if (!printer) return false;
  std::u16string model = QueueModelName(printer.get(), modelName_);
  if (model.empty()) return false;
  std::u16string helper;
  if (!GetPrinterDataExString(printer.get(), u"PrinterDriverData", u"JXXMLFileUsed", helper) || helper.empty())
    return false;
  DWORD pdl = 0;
  bool postScript = ReadPdlTypePrinterData(printer.get(), &pdl) == 0 && pdl == 3;
  InstallHelperXmlModelKey();
  XMLParserBase parser(helper.c_str());
  XMLGroupFileRecord** records = nullptr;
  int32_t count = 0;
  bool found = parser.GetModelGroupFiles(postScript ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale", model.data(),
                                         &records, &count);
  if (found && records && count > 0 && records[0] && records[0]->defaultValue) {
    value_ = records[0]->defaultValue;
    dxmlState_ = 1;
  } else {
    value_ = u"NoCmd";
    dxmlState_ = 0;
  }
  FreeGroupFileRecords(records, count);
  return found;
}

MultiTypeString InkPdlGrayScaleFeatureModel::GetValue() { return value_; }
MultiTypeString InkPdlGrayScaleFeatureModel::GetValueCopy() { return value_; }
int32_t InkPdlGrayScaleFeatureModel::GetDXMLState() { return dxmlState_; }
int32_t InkPdlGrayScaleFeatureModel::GetREGState() { return regState_; }
