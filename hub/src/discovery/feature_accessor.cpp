// Feature accessors (see feature_accessor.h).
#include "hub/feature_accessor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bidi/connection_factory.h"
#include "hub/destination_verify.h"
#include "hub/device_configurator.h"
#include "hub/unc_bidi_helper.h"
#include "win32/strings.h"
#include "discovery_text.h"

namespace QPrint {

namespace {

using discovery_text::Widen;
using discovery_text::Upper;
using discovery_text::Lower;

std::u16string Number(const char16_t* prefix, int n) {
  std::u16string out(prefix);
  for (char c : std::to_string(n)) out.push_back(char16_t(c));
  return out;
}


bool IsLocalPortKind(const std::u16string& port) {
  for (const char16_t* w : {u"LPT", u"USB", u"BTH", u"DOT4"})
    if (port.find(w) != std::u16string::npos) return true;
  return false;
}

DWORD PathPort(PrintPath* path) {
  const DWORD port = path->GetNumericAttribute(u"Port");
  return port == DWORD(-1) ? 0 : port;
}

// The status digit of a device id: the character seven places after the
// start of ";S:". -1 when the id is too short or has no status field.
int StatusDigit(const std::string& id) {
  const size_t at = id.find(";S:");
  if (at == std::string::npos || at + 7 >= id.size()) return -1;
  const char c = id[at + 7];
  if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
}

}  // namespace

DWORD FeatureAccessor::Probe(void*) { return kFeaturesNoConnection; }

std::u16string FeatureAccessor::DestinationPrinterName() const {
  return m_destination ? m_destination->printerName() : std::u16string();
}

bool FeatureAccessor::ApplyDefaultTrays(PrintPath* path, DeviceSettings* settings) {
  if (!path || !settings || !path->hasDevice) return false;
  bool pcl3 = false;
  for (const PdlInfo* pdl : path->device.pdls())
    if (pdl->family == kPdlFamilyPcl3) pcl3 = true;
  if (!pcl3) return false;
  for (int n = 1; n <= 2; ++n) {
    settings->SetDword(Number(u"QuesTrayType", n).c_str(), 3);
    settings->SetString(Number(u"QuesTrayName", n).c_str(), Number(u"Tray ", n).c_str());
  }
  return true;
}

DWORD FeatureAccessor::ReadFeatures(PrintPath* path, BidiPrinterConnectionIntf* connection,
                                    DeviceSettings* settings) {
  DWORD result = kFeaturesNoConnection;
  if (connection && settings) {
    bool duplex = false, retention = false, retentionByModel = false;
    std::string model;
    BidiQueryItem modelItem(deviceoid::kModel, u"MODEL_NAME");
    connection->GetValues(&modelItem, 1);
    const bool modelAnswered = AnswerText(modelItem, model);
    if (modelAnswered) {
      const std::string upper = Upper(model);
      const std::string marker = PartnerModelMarker();
      if ((!marker.empty() && upper.find(marker) != std::string::npos) ||
          upper.find("JX COLOR MFP S") != std::string::npos || upper.find("JX MFP S") != std::string::npos)
        retention = retentionByModel = true;
    }
    result = modelAnswered ? kFeaturesApplied : kFeaturesNoConnection;

    BidiQueryItem items[7] = {{deviceoid::kMediaPathType, u"prtMediaPathType2"},
                              {deviceoid::kEnterpriseHeldJobEnabled, u"HELD-JOB-ENABLED-NEXT"},
                              {deviceoid::kEnterpriseDefaultDuplexMode, u"DEFAULT-DUPLEX-MODE-NEXT"},
                              {deviceoid::kDiskStorageMedia1, u"hrDiskStorageMedia2"},
                              {deviceoid::kDiskStorageMedia2, u"hrDiskStorageMedia3"},
                              {deviceoid::kDiskStorageMedia3, u"hrDiskStorageMedia4"},
                              {deviceoid::kStorageTypes, u"hrMemorySize"}};
    if (connection->GetNextValues(items, 7)) {
      int32_t value = 0;
      std::string text;
      if (items[0].oid == deviceoid::kSecondMediaPath) {
        if (AnswerText(items[0], text)) {
          const std::string lower = Lower(text);
          for (const char* w : {"duplex", "disabledenabled", "enableddisabled", "disabled", "enabled"})
            if (lower.find(w) != std::string::npos) duplex = true;
        } else if (AnswerInteger(items[0], value) && value > 0 && value != 6400) {
          duplex = true;
        }
      }
      if (!duplex && items[2].value.status == kBidiAnswered &&
          items[2].oid == std::string(deviceoid::kEnterpriseDefaultDuplexMode) + ".0")
        duplex = true;

      if (items[1].oid == std::string(deviceoid::kEnterpriseHeldJobEnabled) + ".0" && AnswerInteger(items[1], value) &&
          value == 2) {
        retention = true;
      } else if (!retentionByModel) {
        int32_t memoryMb = 0;
        if (items[6].oid.find(deviceoid::kMemorySize) != std::string::npos && AnswerInteger(items[6], value))
          memoryMb = value / 1024;
        const char* expected[3] = {deviceoid::kDiskStorageMedia2, deviceoid::kDiskStorageMedia3,
                                   deviceoid::kDiskStorageMedia4};
        const std::string older = RamDiskExceptionModel();
        for (int i = 0; i < 3; ++i) {
          const BidiQueryItem& disk = items[3 + i];
          if (disk.oid != expected[i] || !AnswerInteger(disk, value)) continue;
          if (value == 3) {  // a hard disk
            retention = true;
            break;
          }
          if (value == 8 && memoryMb > 63) {  // a RAM disk with enough memory
            if (!older.empty() && model.find(older) != std::string::npos) {
              retention = false;
              break;
            }
            retention = true;
            break;
          }
        }
      }
    }

    BidiQueryItem idItem(deviceoid::kEnterpriseDeviceId, u"PRINTER-DEVICE-ID");
    connection->GetValues(&idItem, 1);
    std::string id;
    const bool idAnswered = AnswerText(idItem, id);
    if (idAnswered && DeviceIdHasInkjetCommandSet(id)) {
      const int digit = StatusDigit(id);
      if (digit >= 0) duplex = (digit & 8) != 0 && digit != 9;
    }

    if (!idAnswered && !modelAnswered) {
      result = kFeaturesNoConnection;
    } else {
      settings->SetDword(u"QuesDisableDuplex", duplex ? 0 : 1);
      settings->SetDword(u"QuesDisableJobRetention", retention ? 0 : 1);
      result = kFeaturesApplied;
    }
  }
  ApplyDefaultTrays(path, settings);
  return result;
}

DWORD TCPIPFeatureAccessor::ApplyFeatures(PrintPath* path, DeviceSettings* settings) {
  if (!IsEnabled()) return kFeaturesDisabled;
  std::u16string address;
  DWORD port = 0;
  if (!GetPathAddressAndPort(path, address, &port) || address.empty()) return kFeaturesNoConnection;
  ConnectionPtr c(OpenPathConnection(path, DestinationPrinterName()));
  if (!c) return kFeaturesNoConnection;
  return ReadFeatures(path, c.get(), settings);
}

DWORD IPXSPXFeatureAccessor::ApplyFeatures(PrintPath* path, DeviceSettings* settings) {
  if (!IsEnabled()) return kFeaturesDisabled;
  if (!path) return kFeaturesNoConnection;
  const std::u16string address = path->GetStringAttribute(u"IPXSPXAddress");
  if (address.empty()) return kFeaturesNoConnection;
  ConnectionPtr c(CreateBidiConnectionForPort(address.c_str(), nullptr));
  if (!c || !c->Open(nullptr, address.c_str(), 8, PathPort(path))) return kFeaturesNoConnection;
  return ReadFeatures(path, c.get(), settings);
}

DWORD UNCFeatureAccessor::ApplyFeatures(PrintPath* path, DeviceSettings* settings) {
  if (!IsEnabled()) return kFeaturesDisabled;
  if (!path || path->GetNumericAttribute(u"NoUNCFA") == 1) return kFeaturesNoConnection;
  UNCBidiConnectionHelper helper;
  bool opened = false;
  ConnectionPtr c(helper.OpenConnection(path, path->GetStringAttribute(u"UNCPath"),
                                        path->GetStringAttribute(u"UNCPort"), opened));
  if (!c || !opened) return kFeaturesNoConnection;
  return ReadFeatures(path, c.get(), settings);
}

// Whether the dotted object id `next` sorts after `previous`, arc by arc, as
// a device's walk must go.
static bool OidSortsAfter(const std::string& next, const std::string& previous) {
  auto arcs = [](const std::string& oid) {
    std::vector<unsigned long long> out;
    unsigned long long v = 0;
    bool digit = false;
    for (char c : oid) {
      if (c >= '0' && c <= '9') {
        v = std::min<unsigned long long>(v * 10 + unsigned(c - '0'), 0xFFFFFFFFull + 1);
        digit = true;
      } else if (c == '.') {
        if (digit) out.push_back(v);
        v = 0;
        digit = false;
      }
    }
    if (digit) out.push_back(v);
    return out;
  };
  if (previous.empty()) return true;
  const std::vector<unsigned long long> before = arcs(previous), after = arcs(next);
  return std::lexicographical_compare(before.begin(), before.end(), after.begin(), after.end());
}

bool LocalPortFeatureAccessor::ReadTrays(PrintPath* path, BidiPrinterConnectionIntf* connection,
                                         DeviceSettings* settings) {
  if (!path || !connection || !settings) return false;
  if (path->GetStringAttribute(u"LocalPort").find(u"USB") == std::u16string::npos) return false;
  BidiQueryItem items[2] = {{deviceoid::kInputName, u"QUES-TRAY-NAME1"}, {deviceoid::kInputType, u"QUES-TRAY-NAME2"}};
  bool written = false;
  std::string previous;
  for (int n = 1; n <= kMaxTrays; ++n) {
    for (BidiQueryItem& item : items) item.value.Reset();
    connection->GetNextValues(items, 2);
    if (items[0].value.status != kBidiAnswered || items[0].oid.find(deviceoid::kInputName) == std::string::npos)
      break;
    // A walk that does not advance, or goes back, would never end.
    if (!OidSortsAfter(items[0].oid, previous)) break;
    previous = items[0].oid;
    if (items[0].value.type != kBidiBinary) continue;
    std::string name;
    AnswerText(items[0], name);
    if (name.size() > 4 && name.find(' ', 4) == std::string::npos) name = std::string(name, 0, 4).append(" ").append(name, 4);
    int32_t type = 4;
    if (AnswerInteger(items[1], type) && type == -1) type = 4;
    settings->SetDword(Number(u"QuesTrayType", n).c_str(), DWORD(type));
    settings->SetString(Number(u"QuesTrayName", n).c_str(), Widen(name).c_str());
    written = true;
  }
  return written;
}

DWORD LocalPortFeatureAccessor::ApplyFeatures(PrintPath* path, DeviceSettings* settings) {
  if (!IsEnabled()) return kFeaturesDisabled;
  if (!path) return kFeaturesNotLocalPort;
  const std::u16string port = path->GetStringAttribute(u"LocalPort");
  if (port.empty() || !IsLocalPortKind(port)) return kFeaturesNotLocalPort;
  const std::u16string printer = DestinationPrinterName();
  ConnectionPtr c(CreateBidiConnectionForPort(port.c_str(), printer.empty() ? nullptr : printer.c_str()));
  if (!c || !c->Open(nullptr, port.c_str(), 16, PathPort(path))) return kFeaturesNoConnection;
  const DWORD result = ReadFeatures(path, c.get(), settings);
  ReadTrays(path, c.get(), settings);
  return result;
}

}  // namespace QPrint
