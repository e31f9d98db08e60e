/*
 * Keeps a queue's named features in step with the spooler's printer data. A manager opens the
 * queue and owns a map from feature name to feature object; the objects take values from printer
 * data, from an XML ticket or from default lists, and SaveAll writes them back. CreateFeatures has
 * to run before a load or a default step, because those work on the entries already in the map. A
 * null entry, or one without a value, tells SaveAll to remove the stored value. Once a write or
 * the first open is refused, accessDenied_ sends later writes through the port monitor.
 */
#include "settings/tickets/jct_manager.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "foundation/port_monitor_client.h"
#include "foundation/user_printer_settings.h"
#include "platform/paths.h"
#include "settings/tickets/jct_ticket.h"
#include "win32/com.h"
#include "win32/spooler.h"

namespace {

// Returns a handle that the caller must close with ClosePrinter, or null with the reason in error
// when that pointer is given. An empty name is refused here, since OpenPrinterW would otherwise be
// asked about something other than a named queue.
HANDLE OpenQueue(const std::u16string& name, DWORD access, DWORD* error) {
  if (error) *error = ERROR_SUCCESS;
  if (name.empty()) {
    if (error) *error = ERROR_INVALID_PRINTER_NAME;
    return nullptr;
  }
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = access;
  HANDLE printer = nullptr;
  // Access 0 passes no defaults, so the spooler grants its default rights; LoadFeature relies on
  // this to read a queue that refused full access.
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, access ? &defaults : nullptr)) {
    if (error) *error = GetLastError();
    return nullptr;
  }
  return printer;
}

// Open has to come first: it starts COM and creates the document without which the ticket refuses
// to take in text.
bool LoadTicketFile(QPrint::JCTTicket& ticket, const std::u16string& path) {
  return ticket.Open() && ticket.LoadFile(path);
}

// The device-description text at the path when it is one of the words.
bool ReadWord(QPrint::JCTTicket& ticket, const std::u16string& path, std::initializer_list<const char16_t*> words,
              MultiTypeString& out) {
  std::u16string text;
  // Cleared before the lookup, so a missing node or an unlisted word leaves an empty text, which
  // WritePrinterDataString later skips.
  out = u"";
  if (!ticket.GetValue(path, &text, true)) return false;
  for (const char16_t* w : words) {
    // The comparison is exact, case included: "Enabled" does not match the word "enabled".
    if (text == w) {
      out = text;
      return true;
    }
  }
  return false;
}

// Builds the path of one feature element: type dd:Huelight gives the base path followed by
// [@feature-Type='dd:Huelight']. The type goes in unescaped, so it must not contain an apostrophe.
std::u16string DeviceFeature(const char16_t* type) {
  return std::u16string(kDeviceXmlFeaturePath) + u"[@feature-Type='" + type + u"']";
}

}  // namespace

// Adjacent literals join into one semicolon-separated text, so a line that another follows must
// end with its own semicolon, or two names would run together.
const char16_t kExtendedMediaSizeList[] =
    u"na_letter_8.5x11in;na_legal_8.5x14in;na_executive_7.25x10.5in;na_invoice_5.5x8.5in;na_ledger_11x17in;"
    u"na_tabloid-extra_12x18in;iso_a3_297x420mm;iso_a4_210x297mm;iso_a5_148x210mm;jis_b5_182x257mm;"
    u"jis_b4_257x364mm;na_foolscap_8.5x13in;na_number-9_3.875x8.875in;na_number-10_4.125x9.5in;iso_dl_110x220mm;"
    u"iso_c5_162x229mm;iso_c4_229x324mm;iso_c6_114x162mm;iso_b5_176x250mm;na_monarch_3.875x7.5in;"
    u"iso_a6_105x148mm;na_index-4x6_4x6in;na_legal_8.5x13.5in;iso_sra3_320x450mm;prc_8k_270x390mm;"
    u"prc_16k_195x270mm;na_index-3x5_3x5in;jpn_hagaki_100x148mm";

const char16_t kExtendedMediaTypeList[] =
    u"auto;plain;bond;generic_Transparency;labels;stationery-preprinted;color;envelope;recycled;thin;"
    u"stationery-letterhead;cotton;archive;stationery-prepunched;thicker;heavy_weight;extra_heavy_weight_1;"
    u"extra_heavy_weight_2;thin_cardstock;thick_cardstock;thin_glossy;thick_glossy;glossy_photo_111_130;"
    u"glossy_photo_131_175;glossy_photo_176_220;thick_envelope;thick;cardstock;extra_heavy_weight_3;"
    u"extra_heavy_weight_4;heavy_cardstock;extra_heavy_cardstock_1;extra_heavy_cardstock_2;heavyGlossy;"
    u"extra_heavy_weight;rough;Rough";

// Asks for the size first, then reads. If the size query returns anything but ERROR_MORE_DATA,
// that status goes back and out keeps what it held.
DWORD ReadPrinterDataString(HANDLE printer, const char16_t* valueName, MultiTypeString& out, const char16_t* key) {
  // The largest DWORD differs from ERROR_SUCCESS, so callers that compare against it treat a
  // missing handle as a failed read.
  if (!printer) return static_cast<DWORD>(-1);
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataExW(printer, key, valueName, &type, nullptr, 0, &needed);
  if (status != ERROR_MORE_DATA) return status;
  // Two spare zero bytes hold one UTF-16 terminator in case the stored data has none: a 10-byte
  // value gets a 12-byte buffer.
  std::vector<BYTE> buffer(static_cast<size_t>(needed) + 2, 0);
  DWORD read = 0;
  status = GetPrinterDataExW(printer, key, valueName, &type, buffer.data(), needed + 2, &read);
  if (status == ERROR_SUCCESS) {
    out = WideTextOfBytes(buffer.data(), std::min<size_t>(read, buffer.size()));
  }
  return status;
}

// A null name becomes an empty one, which OpenQueue turns down. Access denial is remembered apart
// from other failures, because it alone allows the weaker reopen in LoadFeature and the monitor
// route for writes.
JCTManager::JCTManager(const char16_t* printerName) : printerName_(printerName ? printerName : u"") {
  DWORD error = ERROR_SUCCESS;
  printer_ = OpenQueue(printerName_, PRINTER_ALL_ACCESS, &error);
  if (!printer_ && error == ERROR_ACCESS_DENIED) accessDenied_ = true;
}

JCTManager::~JCTManager() {
  ClearFeatures();
  if (printer_) ClosePrinter(printer_);
}

// Returns null when not a single feature could be loaded; otherwise the caller owns the manager
// and must delete it.
JCTManager* JCTManager::Create(const char16_t* printerName) {
  auto* manager = new JCTManager(printerName);
  manager->CreateFeatures();
  if (!manager->LoadAll()) {
    delete manager;
    return nullptr;
  }
  return manager;
}

void JCTManager::CreateFeatures() {
  // Existing objects are deleted first, since assigning new pointers to the same names would leak
  // them.
  ClearFeatures();
  for (const char16_t* name : kStandardJCTFeatureNames) features_[name] = CreateStandardJCTFeature(name);
}

void JCTManager::ClearFeatures() {
  for (auto& entry : features_) delete entry.second;
  features_.clear();
}

// Succeeds if at least one feature loads. A feature that fails is deleted but its name stays with
// a null pointer, so a later SaveAll still visits that name and removes its stored value.
bool JCTManager::LoadAll() {
  bool any = false;
  for (auto& entry : features_) {
    if (entry.second && LoadFeature(entry.first, entry.second)) {
      any = true;
    } else {
      delete entry.second;
      entry.second = nullptr;
    }
  }
  return any;
}

bool JCTManager::LoadFeature(const std::u16string& name, JCTFeature* feature) {
  if (!feature) return false;
  // Reopens with default rights after full access was refused. The handle is kept for the next
  // features, and accessDenied_ stays set, so writes still take the monitor route.
  if (!printer_ && accessDenied_) printer_ = OpenQueue(printerName_, 0, nullptr);
  if (!printer_) {
    // Nothing can be read for a queue that cannot be opened; even a feature
    // for which an empty text is a value (an empty adjustment list) does not
    // count as loaded.
    MultiTypeString empty(u"");
    feature->SetValue(empty);
    return false;
  }
  MultiTypeString value;
  bool haveValue = false;
  CJXCommon common;
  // At contract level 2 the named features prefer the cached device answer. MediaType joins them
  // above contract version 6: version 7 looks in the cache, version 6 goes straight to the
  // kJctDataKey value.
  if (common.GetPrintContractLevel(printer_) == 2) {
    bool fromBidi = name == u"MediaSize" || name == u"SecurePrintKeyProviders" ||
                    name == u"SecurePrintEncryptionAlgorithms" ||
                    (name == u"MediaType" && common.GetPrintContractVersion(printer_) > 6);
    if (fromBidi) {
      MultiTypeString cached;
      // An empty cached text does not count as an answer, so the read below still gets its turn.
      if (ReadPrinterDataString(printer_, name.c_str(), cached, kBidiCacheKey) == ERROR_SUCCESS && !cached.IsEmpty()) {
        value = cached;
        haveValue = true;
      }
    }
  }
  if (!haveValue) haveValue = ReadPrinterDataString(printer_, name.c_str(), value, kJctDataKey) == ERROR_SUCCESS;
  if (!haveValue) return false;
  // The feature decides whether the text is acceptable; a refusal makes LoadAll drop it like a
  // value that was not found.
  return feature->SetValue(value);
}

// Returns 0 on success or an error code. An empty value or null name also returns 0 without
// writing, so what is already stored under the name stays as it is.
DWORD JCTManager::WritePrinterDataString(HANDLE printer, const char16_t* valueName, MultiTypeString& value,
                                         const char16_t* key) {
  if (value.IsEmpty() || !valueName) return 0;
  std::u16string text(value.GetWide());
  // The byte count includes the terminator: "FaceUp" has 6 characters and takes (6 + 1) * 2 = 14
  // bytes.
  DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  if (printer && !accessDenied_) {
    DWORD status = SetPrinterDataExW(printer, key, valueName, REG_SZ,
                                     reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), size);
    // A refusal falls through to the port monitor and is remembered, so the next write does not
    // try the spooler again. Other results, good or bad, are returned as they are.
    if (status == ERROR_ACCESS_DENIED) accessDenied_ = true;
    if (!accessDenied_) return status;
  }
  if (!accessDenied_) return 0;
  // Only the job-capability value itself goes to the monitor, named by its key.
  std::u16string name = key && *key ? std::u16string(key) + u"\\" + valueName : std::u16string(valueName);
  QPrint::PrinterDataValues values;
  if (!values.SetValue(name.c_str(), REG_SZ, size, text.c_str())) return ERROR_NOT_ENOUGH_MEMORY;
  PortMonitorClient client;
  if (client.SetPrinterDataValues(printerName_.c_str(), values)) return 0;
  // The value was not stored: the caller learns it, as from a refused
  // spooler write.
  const DWORD error = GetLastError();
  // A failure without an error code is reported as access denied, because 0 would read as success.
  return error ? error : static_cast<DWORD>(ERROR_ACCESS_DENIED);
}

DWORD JCTManager::WriteXmlDataValue(const char16_t* valueName, MultiTypeString& value) {
  return WritePrinterDataString(printer_, valueName, value, kXmlDataKey);
}

// Writes features that have a value and deletes the stored data of those that do not. Returns true
// if something was kept or deleted and no write failed; with no values and nothing to delete it
// returns false.
bool JCTManager::SaveAll() {
  bool result = false;
  bool writeFailed = false;
  for (auto& entry : features_) {
    JCTFeature* feature = entry.second;
    MultiTypeString value;
    if (feature && feature->hasValue()) {
      result = true;
      if (feature->GetValue(value) && WritePrinterDataString(printer_, entry.first.c_str(), value, kJctDataKey) != 0)
        writeFailed = true;
      continue;
    }
    // Deleting needs a spooler handle; there is no monitor route for it here.
    if (!printer_) continue;
    // The probe only finds out whether the value exists, so its contents are unused. A 100-byte
    // value does not fit in 32 bytes, and ERROR_MORE_DATA then proves its existence just as well.
    BYTE probe[32];
    DWORD type = 0, needed = 0;
    DWORD status = GetPrinterDataExW(printer_, kJctDataKey, entry.first.c_str(), &type, probe, sizeof probe, &needed);
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) &&
        DeletePrinterDataExW(printer_, kJctDataKey, entry.first.c_str()) == ERROR_SUCCESS)
      result = true;
  }
  // A value that could not be stored leaves the store incomplete.
  return result && !writeFailed;
}

// Hands out the map's own slot so the caller can replace the pointer. The map owns the object, so
// an old one must be deleted before it is overwritten. An unknown name gains a null entry.
JCTFeature*& JCTManager::FindOrInsertFeature(const std::u16string& name) {
  auto it = features_.find(name);
  if (it == features_.end()) it = features_.emplace(name, nullptr).first;
  return it->second;
}

bool JCTManager::LoadFromJctFile(MultiTypeString& path) {
  if (path.IsEmpty()) return false;
  std::optional<std::string> linux = platform::MapWindowsPath(path.GetWide());
  if (!linux) return false;
  std::ifstream in(*linux, std::ios::binary);
  if (!in) return false;
  return LoadFromStream(in);
}

// Copies the whole input into a COM memory stream for the ticket to parse, then offers the ticket
// to the features still lacking a value. Returns true once the XML has parsed, even if no feature
// found anything in it.
bool JCTManager::LoadFromStream(std::istream& stream) {
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  IStream* memory = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)) || !memory) return false;
  ULONG written = 0;
  bool ok = bytes.empty() || (SUCCEEDED(memory->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
                              written == bytes.size());
  QPrint::JCTTicket ticket;
  ok = ok && ticket.Open() && ticket.LoadStream(memory);
  // Parsing is finished and the ticket keeps its own document, so the stream can go; its memory is
  // freed with it.
  memory->Release();
  if (!ok) return false;
  for (auto& entry : features_) {
    JCTFeature*& feature = entry.second;
    // Values set earlier win over the ticket, and null entries are not revived.
    if (!feature || feature->hasValue() || entry.first.empty()) continue;
    if (feature->LoadFromTicket(&ticket)) continue;
    delete feature;
    // A failed MediaSize or MediaType gets a second try with a different path. For other names
    // this yields null, which marks the entry as having no value.
    feature = CreateMediaFallbackFeature(entry.first);
    if (feature && !feature->LoadFromTicket(&ticket)) {
      delete feature;
      feature = nullptr;
    }
  }
  return true;
}

JCTFeature* JCTManager::CreateMediaFallbackFeature(const std::u16string& name) {
  if (name == u"MediaSize") return new JCTMediaSize(MultiTypeString(u"/dd:MediaSizeID"));
  if (name == u"MediaType") return new JCTMediaType(MultiTypeString(u"/dd:MediaTypeID"));
  return nullptr;
}

// Replaces the whole feature set with three entries, so SaveAll touches those three names and
// leaves other stored values alone. One that is absent from the XML becomes null and its stored
// value is deleted. The manager's earlier features are gone afterwards.
bool JCTManager::ImportSecurePrintFromDeviceXml(const std::u16string& path) {
  if (path.empty()) return false;
  ClearFeatures();
  features_[u"SecurePrintEncryptionAlgorithms"] = new JCTSecurePrintAlgorithm(true);
  features_[u"SecurePrintHashMethods"] = new JCTSecurePrintHashMethod(true);
  features_[u"SecurePrintKeyProviders"] = new JCTSecurePrintKeyProvider(true);
  MultiTypeString file(path);
  if (!LoadFromJctFile(file)) return false;
  return SaveAll();
}

// When the base constructor could not get full access, a plain use handle still permits reading.
// accessDenied_ is left as the base set it.
JCTRetriever::JCTRetriever(const char16_t* printerName) : JCTManager(printerName) {
  if (!printer_) printer_ = OpenQueue(printerName_, PRINTER_ACCESS_USE, nullptr);
}

JCTRetriever::~JCTRetriever() = default;

// Fills MediaSize and MediaType where they have no value yet. A failure does not stop the loop,
// but makes the result false.
bool JCTRetriever::ApplyDefaults() {
  bool all = true;
  for (auto& entry : features_) {
    JCTFeature* feature = entry.second;
    if (!feature || feature->hasValue()) continue;
    if (entry.first != u"MediaSize" && entry.first != u"MediaType") continue;
    bool ok;
    if (extendedMediaLists_) {
      MultiTypeString list(entry.first == u"MediaSize" ? kExtendedMediaSizeList : kExtendedMediaTypeList);
      ok = feature->SetValue(list);
    } else {
      ok = feature->SetDefault();
    }
    all = all && ok;
  }
  return all;
}

// Stored values are not loaded first, so SaveAll writes the media defaults and deletes what is
// stored for features still without a value. The extended lists, used for product class 2, must be
// chosen before ApplyDefaults reads that setting.
bool ResetJCTDefaults(const char16_t* printerName, int32_t productClass) {
  JCTRetriever retriever(printerName);
  retriever.CreateFeatures();
  retriever.SetExtendedMediaLists(productClass == 2);
  if (!retriever.ApplyDefaults()) return false;
  return retriever.SaveAll();
}

bool DuplexOrientationXMLWrapper::Load(const std::u16string& path) {
  QPrint::JCTTicket ticket;
  if (!LoadTicketFile(ticket, path)) return false;
  return ReadWord(ticket,
                  DeviceFeature(u"media:MediaPassthru") +
                      u"/Option[@id='PassthruDuplexer']/media:MediaPassthru/dd:Any/dd:PageOrientation",
                  {u"FaceUp", u"FaceDown"}, value);
}

bool OutputBinOrientationXMLWrapper::Load(const std::u16string& path) {
  QPrint::JCTTicket ticket;
  if (!LoadTicketFile(ticket, path)) return false;
  return ReadWord(ticket,
                  DeviceFeature(u"media:MediaOutput") + u"/Option[@id='OutputBinAuto']/media:MediaOutput/dd:PageOrientation",
                  {u"FaceUp", u"FaceDown"}, value);
}

bool HuelightXMLWrapper::Load(const std::u16string& path) {
  QPrint::JCTTicket ticket;
  if (!LoadTicketFile(ticket, path)) return false;
  // The named list keeps its backing array alive for the calls below that share it.
  auto onOff = {u"enabled", u"disabled"};
  bool any = false;
  // The |= operator does not short-circuit, so later words are still read after one has been
  // found.
  any |= ReadWord(ticket, DeviceFeature(u"dd:Huelight") + u"/Default/dd:Huelight", onOff, huelight);
  any |= ReadWord(ticket, DeviceFeature(u"dd:ImageIdentification") + u"/Option/dd:ImageIdentification", onOff,
                  imageIdentification);
  any |= ReadWord(ticket, DeviceFeature(u"dd:JPEGArtifactReduction") + u"/Option/dd:JPEGArtifactReduction", onOff,
                  jpegArtifactReduction);
  any |= ReadWord(ticket, DeviceFeature(u"dd:JPEGPassthrough") + u"/Option/dd:JPEGPassthrough", onOff,
                  jpegPassthrough);
  any |= ReadWord(ticket, DeviceFeature(u"dd:PNGPassthrough") + u"/Option/dd:PNGPassthrough", onOff, pngPassthrough);
  any |= ReadWord(ticket, DeviceFeature(u"dd:PNGTransparency") + u"/Option/dd:PNGTransparency",
                  {u"device", u"host", u"none"}, pngTransparency);
  ImageAdjustmentList list;
  MultiTypeString feature(DeviceFeature(u"dd:ImageAdjustments"));
  // Cleared first so that a failed read leaves an empty text, which is not written to the queue.
  imageAdjustments = u"";
  if (DataDictionary::ReadImageAdjustments(&ticket, feature, list)) {
    imageAdjustments = DataDictionary::FormatImageAdjustmentList(list);
    any = true;
  }
  return any;
}

// Copies settings from the device XML file named in the queue's printer data back into that queue.
// The result tells whether the duplex orientation was found; the other parts run regardless of
// each other and do not affect it.
bool UpdateJCTFromDeviceXml(const char16_t* printerName) {
  JCTRetriever retriever(printerName);
  MultiTypeString file;
  if (ReadPrinterDataString(retriever.printer(), u"JXXMLFileUsed", file, u"PrinterDriverData") != ERROR_SUCCESS)
    return false;
  std::u16string path(file.GetWide());
  HuelightXMLWrapper imaging;
  if (imaging.Load(path)) {
    // Words not found are empty here and are skipped by the write, so values stored earlier under
    // those names stay.
    retriever.WriteXmlDataValue(u"Huelight", imaging.huelight);
    retriever.WriteXmlDataValue(u"ImageIdentification", imaging.imageIdentification);
    retriever.WriteXmlDataValue(u"JPEGArtifactReduction", imaging.jpegArtifactReduction);
    retriever.WriteXmlDataValue(u"JPEGPassthrough", imaging.jpegPassthrough);
    retriever.WriteXmlDataValue(u"ImageAdjustments", imaging.imageAdjustments);
    retriever.WriteXmlDataValue(u"PNGPassthrough", imaging.pngPassthrough);
    retriever.WriteXmlDataValue(u"PNGTransparency", imaging.pngTransparency);
  }
  OutputBinOrientationXMLWrapper outputBin;
  if (outputBin.Load(path)) retriever.WriteXmlDataValue(u"OutputBinOrientation", outputBin.value);
  DuplexOrientationXMLWrapper duplex;
  bool result = duplex.Load(path);
  if (result) retriever.WriteXmlDataValue(u"DuplexOrientation", duplex.value);
  if (!IsQuessaPrinter(retriever.printer())) retriever.ImportSecurePrintFromDeviceXml(path);
  return result;
}
