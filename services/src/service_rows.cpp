// The rows of device services and the Internet-services list of the page,
// decided at WM_INITDIALOG from the driver's two hidden features.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/feature_list.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "foundation/xml_parser_base.h"
#include "color_usage_log.h"
#include "hyperlink.h"
#include "platform/text.h"
#include "printer_services.h"
#include "services_module.h"
#include "settings/coreui/oem_cui_core_helper.h"

namespace {

constexpr const char16_t* kServices = u"PSServicesOption";
constexpr const char16_t* kInternet = u"JXTarvix";
constexpr const char16_t* kPrinters = u"SOFTWARE\\Morvane-Tessaly\\JX Printers\\";

void FreeList(char16_t** list, int32_t count) { FreePointerArray(reinterpret_cast<void**>(list), count); }

bool Is(const std::u16string& keyword, const char16_t* k) { return platform::EqualsNoCase(keyword, k); }

bool Starts(const std::u16string& keyword, const char16_t* prefix) {
  const std::u16string p(prefix);
  return keyword.size() >= p.size() && platform::EqualsNoCase(keyword.substr(0, p.size()), p);
}

// The pre-configuration switches the feature off with "FALSE".
bool SwitchedOff(HANDLE printer, const char16_t* feature) {
  char16_t text[64] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, u"DMCDriverData\\Printing\\OptItems", feature, &type, reinterpret_cast<LPBYTE>(text),
                        sizeof text - 2, &needed) != ERROR_SUCCESS || type != REG_SZ)
    return false;
  return platform::EqualsNoCase(text, u"FALSE");
}

bool HklmKeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool ManagementProgramInstalled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JX Halvorn", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  BYTE data[520] = {};
  DWORD type = 0, size = sizeof data;
  const bool read = RegQueryValueExW(key, u"RunHVN", nullptr, &type, data, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return read;
}

int Number(const std::u16string& text, int fallback) {
  if (text.empty()) return fallback;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return fallback;
    value = value * 10 + (c - u'0');
    if (value > 0xFFFF) return fallback;
  }
  return value;
}

}  // namespace

int CPrinterServices::GetServiceResources(const char16_t* keyword, int* textId, int* bitmapId, int* thirdId) {
  if (!keyword) return 0;
  std::u16string k(keyword, std::char_traits<char16_t>::length(keyword) > 256 ? 256
                                                                             : std::char_traits<char16_t>::length(keyword));
  std::vector<std::u16string> tokens;
  size_t from = 0;
  for (;;) {
    size_t at = k.find(u'_', from);
    tokens.push_back(k.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
    if (at == std::u16string::npos) break;
    from = at + 1;
  }
  auto take = [&](size_t i, int* out) {
    if (out && i < tokens.size()) *out = Number(tokens[i], *out);
  };
  take(2, textId);
  take(4, bitmapId);
  take(6, thirdId);
  return 1;
}

bool CPrinterServices::OptionValue(const char16_t* keyword, std::u16string* value) {
  char16_t* text = nullptr;
  if (common_.GetFeatureOptionValue(coreHelper_, kServices, keyword, &text) != 0 || !text) {
    delete[] reinterpret_cast<BYTE*>(text);
    return false;
  }
  *value = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return true;
}

void CPrinterServices::AddRowImage(int button, int imageId) {
  HMODULE resources = common_.resourceModule();
  if (!resources || rowImageCount_ >= 13) return;
  HBITMAP image = static_cast<HBITMAP>(LoadImageW(resources, MAKEINTRESOURCEW(imageId), IMAGE_BITMAP, 0, 0, 0));
  if (!image) return;
  rowImages_[rowImageCount_++] = image;
  SendMessageW(Control(button), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
}

void CPrinterServices::ShowRow(int button, int label, bool enabled) {
  for (int id : {button, label})
    if (HWND c = id ? Control(id) : nullptr) {
      ShowWindow(c, SW_SHOW);
      EnableWindow(c, enabled);
    }
  if (button > 0 && button < 1002) shown_[button] = true;
}

void CPrinterServices::BuildInternetServices(HWND) {
  HANDLE printer = coreHelper_->GetPrinterHandle();
  char16_t** keywords = nullptr;
  int32_t count = 0;
  OPTITEM* item = nullptr;
  const bool read = common_.featureList().GetOptionKeywords(coreHelper_, this, kInternet, &keywords, &count, 0) == 0 &&
                    keywords && count > 0;
  const bool haveItem = coreHelper_->GetFeatureItem(kInternet, &item, -1, 0) == 0 && item;
  const int group[] = {211, 430, 428, 427, 426};
  auto hideGroup = [&] {
    for (int id : group) {
      ShowWindow(Control(id), SW_HIDE);
      EnableWindow(Control(id), FALSE);
    }
    internetShown_ = false;
  };
  if (!read || !haveItem || !helperXmlFound_ || SwitchedOff(printer, kInternet)) {
    FreeList(keywords, count);
    hideGroup();
    return;
  }
  for (int id : group) ShowWindow(Control(id), SW_SHOW);
  internetShown_ = true;
  SetControlText(270, Control(427), u"&Go!");
  SetControlText(271, Control(211), u"&Internet Services");
  delete[] internetEntries_;
  internetEntries_ = new InternetEntry[size_t(count)];
  internetEntryCount_ = count;

  const bool selectionQueue = IsQuessaPrinter(printer);
  char16_t* model = selectionQueue ? GetPrinterModelName(printer) : nullptr;
  XMLParserBase xml;
  xml.Reset();
  xml.Load(helperXml_.c_str());
  CurrentUserPrinterSettings userSettings(printer);

  int index = 0, flagged = 0;
  for (; index < count; ++index) {
    const std::u16string keyword = keywords[index] ? keywords[index] : u"";
    if (Is(keyword, u"JXTarvixEnd")) break;
    std::u16string address;
    {
      char16_t* data = nullptr;
      if (xml.GetSwitchCaseData(keyword.c_str(), &data) && data) address = data;
      delete[] data;
    }
    if (item->pOptType && index < item->pOptType->Count && (item->pOptType->pOptParam[index].Flags & 0x08)) {
      ++flagged;
      continue;
    }
    int text = 263, bitmap = 276, third = 0;
    GetServiceResources(keyword.c_str(), &text, &bitmap, &third);
    InternetEntry& entry = internetEntries_[index];
    entry.bitmap = uint32_t(bitmap);
    library_.LoadString(UINT(text), entry.name, 256);
    if (third) library_.LoadString(UINT(third), entry.description, 256);
    const size_t n = address.size() < 259 ? address.size() : 259;
    address.copy(entry.address, n);
    entry.address[n] = 0;
    const char16_t* policy = nullptr;
    if (Is(keyword, u"Inet_SID_251_BID_514_HID_267")) policy = u"QuesOnlineSupport";
    else if (Is(keyword, u"Inet_SID_252_BID_514_HID_268")) policy = u"QuesOnlineProdManuals";
    else if (Is(keyword, u"Inet_SID_253_BID_514_HID_269")) policy = u"QuesOnlineDriverUpdates";
    else if (Is(keyword, u"Inet_SID_298_BID_514_HID_280")) policy = u"QuesOnlineOrderSupplies";
    if (model) {
      const bool blankModel = model[0] == u' ' && model[1] == 0;
      if (blankModel && index != 0 && !(policy && std::u16string(policy) == u"QuesOnlineDriverUpdates")) continue;
      DWORD value = 0;
      if (policy && userSettings.ReadDword(policy, value) && (value & 0xFFFF) == 0) continue;
    }
    const LRESULT at = SendMessageW(Control(428), CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(entry.name));
    if (at >= 0) SendMessageW(Control(428), CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(&entry));
  }
  delete[] model;
  if (selectionQueue) SetInternetServiceCount(count);
  FreeList(keywords, count);
  if (index == flagged + 1) {
    hideGroup();
    return;
  }
  SendMessageW(Control(428), CB_SETCURSEL, WPARAM(internetSelection_), 0);
  const LRESULT data = SendMessageW(Control(428), CB_GETITEMDATA, WPARAM(internetSelection_), 0);
  auto* selected = data != CB_ERR ? reinterpret_cast<InternetEntry*>(data) : nullptr;
  SetWindowTextW(Control(426), selected ? selected->description : u"");
  EnableWindow(Control(427), internetSelection_ != 0);
}

INT_PTR CPrinterServices::BuildRows(HWND page) {
  BuildInternetServices(page);
  HANDLE printer = coreHelper_->GetPrinterHandle();
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (common_.featureList().GetOptionKeywords(coreHelper_, this, kServices, &keywords, &count, 0) != 0 || !keywords) {
    FreeList(keywords, count);
    return TRUE;
  }
  if (SwitchedOff(printer, kServices)) {
    FreeList(keywords, count);
    return FALSE;
  }
  OPTITEM* item = nullptr;
  if (coreHelper_->GetFeatureItem(kServices, &item, -1, 0) != 0) item = nullptr;
  auto flaggedAt = [&](int i) {
    return item && item->pOptType && i < item->pOptType->Count && (item->pOptType->pOptParam[i].Flags & 0x08);
  };
  const bool web = hasWebAddress_;
  const bool programInstalled = ManagementProgramInstalled();
  int rows = 0, maintenance = 0;
  std::u16string value;
  bool lights = false, webServer = false, colourLog = false, calibrateColour = false, clean = false;

  for (int i = 0; i < count; ++i) {
    const std::u16string k = keywords[i] ? keywords[i] : u"";
    int textId = 0, bitmapId = 0, thirdId = 0;
    auto ids = [&](int text, int bitmap) {
      textId = text;
      bitmapId = bitmap;
      thirdId = 0;
      GetServiceResources(k.c_str(), &textId, &bitmapId, &thirdId);
    };
    auto row = [&](int button, int label, int image, int text, const char16_t* fallback, bool enabled) {
      ShowRow(button, label, enabled);
      AddRowImage(button, image);
      SetControlText(text, Control(label), fallback);
      ++rows;
    };
    auto pathRow = [&](int button, int label, int text, const char16_t* fallback, int slot) {
      ids(text, bitmapId);
      ShowRow(button, label, web);
      AddRowImage(button, bitmapId);
      SetControlText(textId, Control(label), fallback);
      std::u16string path;
      const bool read = OptionValue(k.c_str(), &path);
      if (slot >= 0 && slot < 16) helpTopics_[slot] = thirdId;
      if (slot >= 5 && slot - 5 < kRowPathCount) {
        rowPaths_[slot - 5] = path.substr(0, 260);
        rowPathRead_[slot - 5] = read;
      }
      ++rows;
    };
    if (Is(k, u"HLPWithLights")) {
      row(388, 385, 265, 234, u"Help &with Printer Lights", true);
      lights = true;
    } else if (Is(k, u"SuppInfo")) {
      row(400, 401, 275, 261, u"Suppl&ies Information", true);
    } else if (Is(k, u"EmbeddedServer") && !flaggedAt(i)) {
      row(392, 212, 263, 232, u"&Launch Embedded Web Server", web);
      webServer = true;
    } else if (Is(k, u"SupportWebsite")) {
      row(207, 417, 269, 233, u"Launch Product &Support Website", true);
      supportWebsiteIndex_ = i;
    } else if (Is(k, u"ConfigurationPage")) {
      row(101, 394, 261, 227, u"&Print Configuration Page", true);
    } else if (Is(k, u"LaunchToolBox") ||
               (Is(k, u"LaunchPeltaToolBox") && OptionValue(k.c_str(), &value) && HklmKeyExists(kPrinters + value))) {
      if (Is(k, u"LaunchPeltaToolBox")) alternativeToolbox_ = true;
      if (OptionValue(k.c_str(), &value) && IsToolboxRegistered(printer))
        row(421, 422, 277, 262, u"Ser&vice this device", true);
    } else if (Is(k, u"LaunchJXQN") && OptionValue(k.c_str(), &value) && HklmKeyExists(kPrinters + value)) {
      ShowRow(218, 402, true);
      AddRowImage(218, 277);
      SetWindowTextW(Control(218), u"&JX Quillon");
      ++rows;
    } else if (Is(k, u"JXColorUsageLogFile") && !flaggedAt(i)) {
      row(423, 424, 388, 277, u"Print c&olor usage job log", web);
      colourLog = true;
    } else if (Starts(k, u"PrnStat") && !flaggedAt(i)) {
      if (statusCount_ < 5) {
        static constexpr int buttons[] = {208, 221, 222, 224, 225};
        const int labels[] = {395, 408, rightToLeft_ ? 409 : 410, 411, 412};
        ids(236, 270);
        ShowRow(buttons[statusCount_], labels[statusCount_], web);
        AddRowImage(buttons[statusCount_], bitmapId);
        SetControlText(textId, Control(labels[statusCount_]), u"&Status of My Printer");
        std::u16string path;
        statusPathRead_[statusCount_] = OptionValue(k.c_str(), &path);
        const size_t n = path.size() < 255 ? path.size() : 255;
        path.copy(statusPaths_[statusCount_], n);
        statusPaths_[statusCount_][n] = 0;
        helpTopics_[statusCount_] = thirdId;
        ++statusCount_;
        ++rows;
      }
    } else if (Starts(k, u"CkMedia")) {
      bitmapId = 271;
      pathRow(209, 396, 237, u"&Check Media Available", 5);
    } else if (Starts(k, u"ManageQ")) {
      bitmapId = 272;
      pathRow(210, 397, 238, u"&Manage my Printer's Queue", 6);
    } else if (Starts(k, u"UserHlp")) {
      bitmapId = 273;
      pathRow(213, 398, 239, u"Access &User Documentation", 7);
    } else if (Starts(k, u"Trouble")) {
      bitmapId = 274;
      pathRow(214, 399, web ? 272 : 240, u"&Troubleshoot my Printer", 8);
      ++maintenance;
    } else if (Is(k, u"Align") || Is(k, u"AlignSemi") || Is(k, u"AutomaticAlign")) {
      std::u16string number;
      OptionValue(k.c_str(), &number);
      row(386, 384, 262, Number(number, 172), u"&Calibrate the Device", true);
      const size_t n = k.size() < 16 ? k.size() : 16;
      k.copy(alignmentKind_, n);
      alignmentKind_[n] = 0;
      ++maintenance;
    } else if (!rightToLeft_) {
      struct Management {
        const char16_t* prefix;
        int picture, link, button, bitmap, text, slot;
        const char16_t* fallback;
      };
      static const Management management[] = {
          {u"ClrCenter", 215, 893, 106, 885, 281, 9, u"&JX Color Center (custom papers)"},
          {u"Status", 216, 403, 103, 886, 281, 10, u"Status"},
          {u"TShoot", 217, 1000, 104, 887, 290, 11, u"&Troubleshoot"},
          {u"Documentation", 120, 1001, 105, 888, 239, 12, u"Access &User Documentation"},
          {u"IQTShoot", 118, 407, 107, 887, 291, 13, nullptr},
          {u"Queue", 223, 409, 108, 272, 238, 14, u"&Queue"}};
      for (const Management& m : management) {
        if (!Starts(k, m.prefix)) continue;
        ids(m.text, m.bitmap);
        const char16_t* fallback = m.fallback ? m.fallback : (web ? u"&IQTroubleshoot" : u"&Troubleshoot");
        ShowRow(m.button, m.link, true);
        ShowWindow(Control(m.picture), SW_SHOW);
        const std::u16string text = Text(textId, fallback);
        SetWindowTextW(Control(m.link), text.c_str());
        SetWindowTextW(Control(m.button), text.c_str());
        helpTopics_[m.slot] = thirdId;
        if (m.button == 107) iqPaintBitmap_ = bitmapId;
        if (m.button == 108) queuePaintBitmap_ = bitmapId;
        if (m.button == 105 || m.button == 107) {
          const int place = m.button == 105 ? kHelpPath1 : kHelpPath2;
          std::u16string path;
          rowPathRead_[place] = OptionValue(k.c_str(), &path);
          rowPaths_[place] = path.substr(0, 260);
        }
        ++rows;
        break;
      }
    }
    if (Is(k, u"CalibrateColor") && !web) {
      row(391, 387, 264, 27, u"Cali&brate Color", true);
      calibrateColour = true;
      ++maintenance;
    }
    if (Is(k, u"Clean")) {
      char16_t** names = nullptr;
      int32_t nameCount = 0;
      if (common_.featureList().GetOptionDisplayNames(coreHelper_, this, kServices, &names, &nameCount) == 0 && names) {
        std::u16string name = i < nameCount && names[i] ? names[i] : u"";
        const size_t a = name.find(u'_');
        std::u16string token;
        if (a != std::u16string::npos) {
          const size_t b = name.find(u'_', a + 1);
          token = name.substr(a + 1, b == std::u16string::npos ? std::u16string::npos : b - a - 1);
        }
        cleanTextId_ = Number(token, 0);
        row(393, 390, 266, cleanTextId_, u"&Clean the print cartridges", true);
        clean = true;
        ++maintenance;
      }
      FreeList(names, nameCount);
    }
  }
  FreeList(keywords, count);

  // The management program's rows need the program and a way to the device:
  // its web server, or a USB connection the device answers on through the
  // device-I/O server.
  const bool reachable =
      web || (GetDirectPortKind(printer) == 4 && DeviceAnswersThroughDeviceIo(printerName_));
  if (!reachable)
    for (int id : {120, 1001, 118, 407}) EnableWindow(Control(id), FALSE);
  if (!(programInstalled && reachable))
    for (int id : {215, 893, 106, 216, 403, 103, 217, 1000, 104, 223, 409, 108}) EnableWindow(Control(id), FALSE);

  if (rows == 0) return TRUE;
  LayoutServiceRows(rows + maintenance);
  (void)lights;
  (void)calibrateColour;
  (void)clean;
  if (webServer) {
    EnableWindow(Control(392), web);
    EnableWindow(Control(212), web);
  }
  if (colourLog) {
    EnableWindow(Control(423), web);
    EnableWindow(Control(424), web);
  }
  ShowWindow(Control(389), SW_SHOW);
  SetControlText(maintenance ? 171 : 273, Control(389), maintenance ? u"Device Maintenance" : u"Device services");
  // The management program's labels are links a person clicks, and their
  // pictures and the row buttons show the hand.
  struct Link {
    int button, link, picture;
  };
  for (const Link& l : {Link{103, 403, 216}, Link{106, 893, 215}, Link{104, 1000, 217}, Link{105, 1001, 120},
                        Link{107, 407, 118}, Link{108, 409, 223}}) {
    if (!shown_[l.button]) continue;
    services::MakeHyperlink(Control(l.link));
    services::MakeHandPicture(Control(l.picture));
  }
  for (int id : {388, 400, 208, 221, 222, 224, 225, 392, 209, 101, 210, 207, 213, 386, 214, 391, 393})
    services::GiveHandCursor(Control(id));
  return TRUE;
}

// The rows from top to bottom in a fixed order, pairs of rows sharing a line;
// the gap between lines shrinks as the rows grow in number.
void CPrinterServices::LayoutServiceRows(int count) {
  if (count <= 0) return;
  const int gap = 40 / count;
  auto at = [&](int id) {
    for (size_t i = 0; i < kPageControlCount; ++i)
      if (kPageControls[i] == id) return rects_[i];
    return RECT{};
  };
  auto height = [&](int id) { const RECT r = at(id); return int(r.bottom - r.top); };
  auto width = [&](int id) { const RECT r = at(id); return int(r.right - r.left); };
  auto move = [&](int id, int x, int y) {
    if (HWND c = Control(id)) SetWindowPos(c, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  auto shown = [&](int button) { return button > 0 && button < 1002 && shown_[button]; };
  // A row's label keeps its template offset below its button's top.
  auto labelOffset = [&](int button, int label) { return int(at(label).top - at(button).top); };
  auto lineHeight = [&](int button, int label) {
    return std::max(height(button), labelOffset(button, label) + height(label));
  };
  int y = 0;
  if (internetShown_) {
    y = at(385).top + 17;
  } else {
    const RECT group = at(211);
    move(389, group.left, group.top + 4);
    y = at(421).top;
  }
  // One row on its own line at the columns of (columnButton, columnLabel).
  auto single = [&](int button, int label, int columnButton, int columnLabel) {
    move(button, at(columnButton).left, y);
    move(label, at(columnLabel).left, y + labelOffset(button, label));
    y += lineHeight(button, label) + gap;
  };
  // Two rows on one line: the second starts at the right edge of the first's label.
  auto pair = [&](int b1, int l1, int b2, int l2) {
    const int line = y;
    move(b1, at(b1).left, line);
    move(l1, at(l1).left, line + labelOffset(b1, l1));
    const int x = at(l1).right;
    move(b2, x, line);
    move(l2, x + width(b2) + gap, line + labelOffset(b2, l2));
    y += std::max(lineHeight(b1, l1), lineHeight(b2, l2)) + gap;
  };
  auto row = [&](int b1, int l1, int b2, int l2) {
    if (shown(b1) && shown(b2)) pair(b1, l1, b2, l2);
    else if (shown(b1)) single(b1, l1, b1, l1);
    else if (shown(b2)) single(b2, l2, b1, l1);
  };
  // A management row: its picture, then its link and button at the label
  // column, a third of the picture lower (or on the picture's line).
  auto picture = [&](int pictureId, int link, int button, bool third) {
    if (!shown(button)) return;
    move(pictureId, at(pictureId).left, y);
    const int linkY = y + (third ? height(pictureId) / 3 : 0);
    move(link, at(384).left, linkY);
    move(button, at(384).left, linkY);
    y += height(pictureId) + gap;
  };

  if (shown(421)) single(421, 422, 421, 422);
  static constexpr int statusButtons[] = {208, 221, 222, 224, 225};
  const int statusLabels[] = {395, 408, rightToLeft_ ? 409 : 410, 411, 412};
  int firstStatus = 0;
  if (shown(388)) {
    if (shown(208)) {
      pair(388, 385, 208, 395);
      y += height(208) + gap;
      firstStatus = 1;
    } else {
      single(388, 385, 388, 385);
    }
  }
  // The status rows not paired with the lights row, one a line.
  for (int i = firstStatus; i < 5; ++i)
    if (shown(statusButtons[i])) single(statusButtons[i], statusLabels[i], 388, 385);
  row(392, 212, 209, 396);
  row(101, 394, 210, 397);
  if (shown(218)) single(218, 402, 218, 402);
  picture(216, 403, 103, true);
  row(207, 417, 213, 398);
  picture(120, 1001, 105, true);
  if (shown(400)) single(400, 401, 400, 401);
  row(386, 384, 214, 399);
  picture(217, 1000, 104, true);
  picture(118, 407, 107, false);
  picture(215, 893, 106, true);
  picture(223, 409, 108, false);
  if (shown(391)) single(391, 387, 391, 387);
  if (shown(393)) single(393, 390, 393, 390);
  if (shown(423)) single(423, 424, 423, 424);
}
