// The store of a queue's job capabilities: one printer-data value per
// job-capability feature under "PrinterDriverData\JCTData", filled from
// built-in defaults, a capability document or the device description file
// the queue uses (which also gives the imaging switches and page orientations
// kept under "PrinterDriverData\XMLData").
//
// A user who may not change the queue's printer data still stores the values:
// a refused write switches the manager to the package's print monitor, which
// accepts only these job-capability values.
#pragma once
#include <istream>
#include <map>
#include <string>

#include "foundation/multi_type_string.h"
#include "settings/tickets/jct_features.h"
#include "win32/base.h"

inline constexpr char16_t kJctDataKey[] = u"PrinterDriverData\\JCTData";
inline constexpr char16_t kXmlDataKey[] = u"PrinterDriverData\\XMLData";
inline constexpr char16_t kBidiCacheKey[] = u"PrinterDriverData\\BidiCache";

// GetPrinterDataExW as text: the status of the size query unless it is
// ERROR_MORE_DATA, else of the read; -1 without a handle. The output is set
// only on success.
DWORD ReadPrinterDataString(HANDLE printer, const char16_t* valueName, MultiTypeString& out, const char16_t* key);

class JCTManager {
 public:
  explicit JCTManager(const char16_t* printerName);
  virtual ~JCTManager();
  JCTManager(const JCTManager&) = delete;
  JCTManager& operator=(const JCTManager&) = delete;

  // A manager with the standard features loaded from printer data; null when
  // none loaded.
  static JCTManager* Create(const char16_t* printerName);

  void CreateFeatures();
  void ClearFeatures();
  bool LoadAll();
  bool LoadFeature(const std::u16string& name, JCTFeature* feature);
  bool SaveAll();
  // 0 also when an empty value wrote nothing or the value went to the monitor.
  DWORD WritePrinterDataString(HANDLE printer, const char16_t* valueName, MultiTypeString& value, const char16_t* key);
  DWORD WriteXmlDataValue(const char16_t* valueName, MultiTypeString& value);
  JCTFeature*& FindOrInsertFeature(const std::u16string& name);
  bool LoadFromJctFile(MultiTypeString& path);
  bool LoadFromStream(std::istream& stream);
  JCTFeature* CreateMediaFallbackFeature(const std::u16string& name);
  bool ImportSecurePrintFromDeviceXml(const std::u16string& path);

  HANDLE printer() const { return printer_; }
  bool accessDenied() const { return accessDenied_; }
  std::map<std::u16string, JCTFeature*>& features() { return features_; }

 protected:
  std::u16string printerName_;
  HANDLE printer_ = nullptr;
  std::map<std::u16string, JCTFeature*> features_;
  bool accessDenied_ = false;
};

class JCTRetriever : public JCTManager {
 public:
  explicit JCTRetriever(const char16_t* printerName);
  ~JCTRetriever() override;
  // The media features without a value get their defaults (the extended
  // lists when set); true when all of them did.
  bool ApplyDefaults();
  void SetExtendedMediaLists(bool extended) { extendedMediaLists_ = extended; }

 private:
  bool extendedMediaLists_ = false;
};

extern const char16_t kExtendedMediaSizeList[];
extern const char16_t kExtendedMediaTypeList[];

// The media defaults of the product class (2: the extended lists) written
// fresh; every other job-capability value deleted.
bool ResetJCTDefaults(const char16_t* printerName, int32_t productClass);
// The device description file the queue uses ("JXXMLFileUsed") read into
// XMLData and, unless the queue is a printer-selection queue, its secure-print
// capabilities into JCTData. The result is whether the duplex orientation was
// read.
bool UpdateJCTFromDeviceXml(const char16_t* printerName);

// Readers of one device description file.
class JCTXMLWrapper {
 public:
  virtual ~JCTXMLWrapper() = default;
  virtual bool Load(const std::u16string& path) = 0;
};

class DuplexOrientationXMLWrapper : public JCTXMLWrapper {
 public:
  bool Load(const std::u16string& path) override;
  MultiTypeString value;
};

class OutputBinOrientationXMLWrapper : public JCTXMLWrapper {
 public:
  bool Load(const std::u16string& path) override;
  MultiTypeString value;
};

class HuelightXMLWrapper : public JCTXMLWrapper {
 public:
  bool Load(const std::u16string& path) override;
  MultiTypeString huelight;
  MultiTypeString imageIdentification;
  MultiTypeString jpegArtifactReduction;
  MultiTypeString jpegPassthrough;
  MultiTypeString imageAdjustments;
  MultiTypeString pngPassthrough;
  MultiTypeString pngTransparency;
};
