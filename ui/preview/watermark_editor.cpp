// The "Watermark Details" dialog: opening it, the list box and its default
// names, showing the selected entry and writing it back, enabling the
// controls, and the dialog procedure. The commands, the undo copies, the
// administrator locks, the date, time and position controls, the image
// picker and the preview fill are in the watermark_editor_*.cpp and
// watermark_image_picker.cpp files beside this one.
#include "watermark_editor_internal.h"

using namespace wmedit;

namespace {

const HelpTopicRow kHelpMap[] = {
    {kCurrentList, -1}, {kNames, 14017},     {kNew, 14094},        {kDelete, 15296},     {kCustomize, 15833},
    {kMakeGroup, 15833}, {kMessageFrame, -1}, {kMessage, 15055},    {kAngleFrame, -1},    {kDiagonal, 14018},
    {kHorizontal, 14037}, {kCustomAngle, 14004}, {kAngle, 14073},   {kAngleSpin, 14073},  {kPortrait, 14060},
    {kLandscape, 14060}, {kFontFrame, -1},    {kFont, 14093},       {kColor, 14092},      {kShade, 14095},
    {kSize, 14097},      {kSizeSpin, 14097},  {kStyle, 14098},      {kMmDdYyyy, 15825},   {kDdMmYyyy, 15826},
    {kYyyyMmDd, 15827},  {kTwelveHours, 15828}, {kTwentyFourHours, 15829}, {kBrowse, 15851}, {2080, 15855},
    {2081, 15856},       {2082, 15857},       {2083, 15853},        {2084, 15852},        {2085, 15854},
    {2086, 15858},       {2087, 15859},       {2088, 15860},        {kScale, 15861},      {kLightness, 15862},
    {kLayering, 15863},  {kGroupNameFrame, 15832}, {kGroupMacros, 15836}, {kGroupAdd, 15836},
    {kGroupFormatFrame, 15835}, {kGroupPosition, 15834}, {kGroupDf1, 15825}, {kGroupDf2, 15826},
    {kGroupDf3, 15827},  {kGroup12h, 15828},  {kGroup24h, 15829},   {0, 0}};

}  // namespace

// ---- help ----

HWND WatermarkHelpControl(HWND dialog, HWND control, LPARAM screenPoint) {
  if (!dialog || control != dialog) return control;
  // Of the visible children under the point (a frame holds its controls)
  // the smallest.
  const POINT at{short(LOWORD(screenPoint)), short(HIWORD(screenPoint))};
  HWND found = nullptr;
  LONG smallest = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    if (!IsWindowVisible(child) || !GetWindowRect(child, &r) || !PtInRect(&r, at)) continue;
    const LONG area = (r.right - r.left) * (r.bottom - r.top);
    if (found && area >= smallest) continue;
    found = child;
    smallest = area;
  }
  return found;
}

bool ShowWatermarkHelp(HWND control, const HelpTopicRow* map, int count, PageContext* context) {
  if (!control || !map || count <= 0 || !IsWindowVisible(control)) return false;
  const int id = GetDlgCtrlID(control);
  for (int i = 0; i < count; ++i) {
    if (map[i].controlId == 0) break;
    if (map[i].controlId != id) continue;
    if (map[i].topic < 0) return false;
    char16_t topic[32] = {};
    if (!CJXUtility::GetControlHelpTopic(control, map + i, 0, topic, 32)) return false;
    char16_t file[128] = {};
    CopyHelpFilePath(file, CJXDocTabPage::HelpFilePath(context).c_str());
    return ShowHtmlHelpTopic(file, control, topic) != 0;
  }
  return false;
}

// ---- small helpers ----

HWND CWaterMarkDlg::item(int id) const { return dialog_ ? GetDlgItem(dialog_, id) : nullptr; }

WatermarkListEntry* CWaterMarkDlg::selectedEntry() {
  return selected_ >= 0 && size_t(selected_) < list_.size() ? &list_[size_t(selected_)] : nullptr;
}

int CWaterMarkDlg::IndexOf(const u16string& name) const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].name == name) return int(i);
  return -1;
}

int CWaterMarkDlg::ListSelection() { return int(SendMessageW(item(kNames), LB_GETCURSEL, 0, 0)); }

u16string CWaterMarkDlg::ListText(int index) {
  HWND list = item(kNames);
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length == LB_ERR || length < 0) return {};
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

u16string CWaterMarkDlg::ItemText(int id) {
  char16_t text[256] = {};
  GetWindowTextW(item(id), text, 256);
  return text;
}

void CWaterMarkDlg::SetItemNumber(int id, int value) { SetText(item(id), Number(value)); }

bool CWaterMarkDlg::IsMacro(const u16string& name) {
  const WatermarkTokens tokens = Tokens();
  return IsUserNameWatermark(name.c_str()) || tokens.IsDateTimeToken(name.c_str()) ||
         tokens.IsDocumentNameToken(name.c_str()) || tokens.IsPageNumberToken(name.c_str()) ||
         tokens.IsComputerNameToken(name.c_str());
}

bool CWaterMarkDlg::IsReservedWatermarkName(const u16string& name) {
  if (name.empty()) return false;
  if (resourceModule() && IsResourceString(name.c_str(), 3043, resourceModule())) return true;
  if (platform::EqualsNoCase(name, noneText) || platform::EqualsNoCase(name, u" [none]")) return true;
  char16_t** all = nullptr;
  bool found = false;
  if (resourceModule()) {
    LoadStringAllLanguages(resourceModule(), 874, &all);
    if (all) {
      for (int i = 0; i < 26 && !found; ++i)
        if (all[i] && all[i][0] && platform::EqualsNoCase(name, all[i])) found = true;
      FreeStringAllLanguages(all);
    }
  }
  return found;
}

int CWaterMarkDlg::FindListIndex(const u16string& name) {
  HWND list = item(kNames);
  const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const u16string text = ListText(i);
    if (text == name) return i;
    if (text == noneText && IsReservedWatermarkName(name)) return i;
  }
  return -1;
}

void CWaterMarkDlg::MakeUniqueName(u16string& name) {
  if (listFull_ && !selectionName_.empty()) {
    name = selectionName_;
    return;
  }
  for (int n = 2; n <= kMaxNumbered; ++n) {
    u16string candidate = name + u" #" + Number(n);
    if (candidate.size() > 259) candidate.resize(259);
    if (IndexOf(candidate) < 0) {
      name = candidate;
      return;
    }
  }
}

void CWaterMarkDlg::RefreshList() {
  HWND list = item(kNames);
  if (!list) return;
  const int before = ListSelection();
  const u16string remembered = before >= 0 ? ListText(before) : u16string();
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  bool seenNone = false;
  for (size_t i = 0; i < list_.size();) {
    if (list_[i].name == noneText) {
      if (seenNone) {
        list_.erase(list_.begin() + long(i));
        if (selected_ > int(i)) --selected_;
        continue;
      }
      seenNone = true;
    }
    ++i;
  }
  for (const WatermarkListEntry& e : list_) {
    if (e.name.empty() || (e.flags & WM_ENTRY_SHADOWED)) continue;
    if (SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(e.name.c_str())) != LB_ERR &&
        FindListIndex(e.name) >= 0)
      continue;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
  }
  int at = -1;
  if (!remembered.empty()) {
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n && at < 0; ++i)
      if (ListText(i) == remembered) at = i;
  } else {
    at = before;
  }
  SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
}

// ---- default names ----

void CWaterMarkDlg::MarkUsedDefaultNames() {
  for (DefaultName& slot : defaultNames_)
    if (!slot.name.empty() && FindListIndex(slot.name) >= 0) slot.inUse = 1;
}

bool CWaterMarkDlg::TakeDefaultName(u16string& name) {
  if (defaultNames_[0].name.empty()) InitUntitledNames();
  for (DefaultName& slot : defaultNames_) slot.inUse = 0;
  MarkUsedDefaultNames();
  for (DefaultName& slot : defaultNames_)
    if (!slot.inUse) {
      slot.inUse = 1;
      name = slot.name;
      return true;
    }
  return false;
}

void CWaterMarkDlg::FreeDefaultName(const u16string& name) {
  for (DefaultName& slot : defaultNames_)
    if (slot.name == name) slot.inUse = 0;
}

// ---- opening ----

void CWaterMarkDlg::LocalizeControls() {
  struct TextRow {
    int control, string;
    const char16_t* text;
  };
  static const TextRow kTexts[] = {
      {kCurrentList, 852, u"Current Watermarks"}, {kNew, 853, u"&New"},
      {kDelete, 854, u"&Delete"},                 {kImageFrame, 7776, u"Watermark Image"},
      {kMessageFrame, 855, u"Watermark Message"}, {kAngleFrame, 856, u"Message Angle"},
      {kDiagonal, 857, u"Dia&gonal"},             {kHorizontal, 5427, u"&Horizontal"},
      {kCustomAngle, 859, u"&Angle"},             {kDateFrame, 7521, u"Date Format"},
      {kMmDdYyyy, 7522, u"MM/DD/YYYY"},           {kDdMmYyyy, 7523, u"DD/MM/YYYY"},
      {kYyyyMmDd, 7524, u"YYYY/MM/DD"},           {kTimeFrame, 7525, u"Time Format"},
      {kTwelveHours, 7526, u"12 hours (AM/PM)"},  {kTwentyFourHours, 7527, u"24 hours"},
      {kFontFrame, 860, u"Font Attributes"},      {kFontLabel, 861, u"Name:"},
      {kColorLabel, 862, u"Color:"},              {kShadeLabel, 863, u"Shading:"},
      {kSizeLabel, 864, u"Size:"},                {kStyleLabel, 865, u"Style:"},
      {IDOK, 849, u"OK"},                         {IDCANCEL, 850, u"Cancel"},
      {kPortrait, 3072, u"Portrait"},             {kLandscape, 3073, u"Landscape"},
      {kMakeGroup, 7649, u"Group Watermarks"},    {kCustomize, 7650, u"Customize"},
      {kPathLabel, 7778, u"Path:"},               {kBrowse, 1113, u"Browse"},
      {kPositionFrame, 7779, u"Standard Position"}, {kImageAttributes, 7792, u"Image Attributes"},
      {kScaleLabel, 7793, u"Scale:"},             {kLightnessLabel, 7794, u"Lightness:"},
      {kLayerLabel, 7795, u"Layering:"}};
  SetResourceText(851, dialog_, u"Watermark Details");
  for (const TextRow& row : kTexts)
    if (HWND window = item(row.control)) SetResourceText(row.string, window, row.text);
}

BOOL CWaterMarkDlg::OnInitDialog(HWND dialog, PageContext* context) {
  dialog_ = dialog;
  if (!working_) working_ = std::make_unique<WorkingWatermark>();
  openingList_ = list_;
  openingDeleted_ = deletedNames;
  for (WatermarkListEntry& e : list_) e.ClearEditingFields();
  chosenGone = 0;
  newPending_ = selfUpdate_ = listFull_ = 0;
  LocalizeControls();
  JXBlock w = Settings(context);
  orientation_ = int16_t(w.U16(F::kOrientation) == 2 ? 2 : 1);
  InitControls(context);
  MarkUsedDefaultNames();
  RefreshList();
  noneSelected_ = 1;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (w.I32(F::kImageFlag2) == 1) {
    if (w.Text(F::kWatermarkName, F::kWatermarkUnits) == Text(7776, u"Watermark Image")) EnableEditing(context, false);
    else EnableWindow(item(kPath), FALSE);
  }
  openingOrientation_ = orientation_;
  return FALSE;
}

void CWaterMarkDlg::InitControls(PageContext* context) {
  JXBlock w = Settings(context);
  WorkingWatermark& k = *working_;
  EnsureNoneEntry();
  HWND list = item(kNames);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < list_.size();) {
    if (list_[i].name.empty()) {
      list_.erase(list_.begin() + long(i));
      continue;
    }
    if (!(list_[i].flags & WM_ENTRY_SHADOWED) &&
        SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(list_[i].name.c_str())) == LB_ERR)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list_[i].name.c_str()));
    ++i;
  }
  const u16string docName = w.Text(F::kWatermarkName, F::kWatermarkUnits);
  SendMessageW(list, LB_SETCURSEL, WPARAM(FindListIndex(docName)), 0);
  k.name = docName;
  selectionName_ = docName;
  selected_ = IndexOf(docName);
  if (selected_ < 0) selected_ = IndexOf(noneText);
  WatermarkListEntry* e = selectedEntry();
  if (e && IsNone(e->name)) {
    k.position = 0;
    k.formatText.clear();
  }
  UpdateNewDeleteButtons(context);
  UpdateControlsForEntry();
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 30 && IsNone(docName)) EnableWindow(item(kMessage), FALSE);
  if (e && (IsMacro(e->name) || e->position || e->isImage)) EnableWindow(item(kMessage), FALSE);
  u16string docText = w.Text(F::kWatermarkText, F::kWatermarkUnits);
  if (e && e->position) {
    if (!groupDialog_) groupDialog_ = std::make_unique<CDynamicWMDlg>();
    char16_t expanded[256] = {};
    ExpandWatermarkText(expanded, e->formatText.c_str(), nullptr, e->dateFormat, e->timeFormat);
    docText = expanded;
    e->text = docText;
    w.SetText(F::kWatermarkText, F::kWatermarkUnits, docText);
  }
  const bool image = w.I32(F::kImageFlag2) == 1;
  const u16string message = image ? docName : docText;
  selfUpdate_ = 1;
  SetText(item(kMessage), message);
  if (image) SetText(item(kPath), w.Text(F::kImagePath, F::kWatermarkUnits));
  selfUpdate_ = 0;
  SendMessageW(item(kMessage), EM_SETSEL, 0, -1);
  k.previewText = message;
  k.textLength = int32_t(message.size());
  k.imagePath = image ? w.Text(F::kImagePath, F::kWatermarkUnits) : u16string();
  SendMessageW(item(kMessage), EM_LIMITTEXT, 251, 0);
  SendMessageW(item(kSize), EM_LIMITTEXT, 3, 0);
  k.angleMode = w.I32(F::kAngleKind);
  k.angle = w.I32(F::kAngle);
  k.dateFormat = w.I32(F::kDateFormat);
  k.timeFormat = w.I32(F::kTimeFormat);
  k.position = 0;
  k.formatText.clear();
  if (w.I32(F::kImageFlag1)) {
    k.position = w.I32(F::kImageFlag1);
    k.formatText = w.Text(JXOffset::WatermarkFormat, F::kWatermarkUnits);
    if (k.position != 5) {
      k.angleMode = 1;
      k.angle = 0;
    }
    EnableWindow(item(kCustomize), TRUE);
    CheckDlgButton(dialog_, kMakeGroup, BST_CHECKED);
  }
  const WatermarkTokens tokens = Tokens();
  if (e && tokens.IsDateTimeToken(e->name.c_str())) {
    CheckDateFormatRadio(k.dateFormat);
    CheckTimeFormatRadio(k.timeFormat);
  } else if (e && (tokens.IsDocumentNameToken(e->name.c_str()) || tokens.IsPageNumberToken(e->name.c_str()))) {
  } else if (!image) {
    CheckRadioButton(dialog_, kDiagonal, kCustomAngle,
                     k.angleMode == 0 ? kDiagonal : k.angleMode == 1 ? kHorizontal : kCustomAngle);
  }
  if (k.angleMode == 0) k.angle = diagonalAngle;
  if (e && (e->flags & WM_ENTRY_PRINTER_ONLY)) EnableEditing(context, false);
  else if (!(e && e->position)) EnableWindow(item(kCustomize), FALSE);
  SetItemNumber(kAngle, k.angleMode != 0 ? w.I32(F::kAngle) : diagonalAngle);
  SendMessageW(item(kAngleSpin), UDM_SETRANGE32, 0, 360);
  const bool custom = k.angleMode == 2;
  EnableWindow(item(kAngle), custom);
  EnableWindow(item(kAngleSpin), custom);
  FillFontBox(context);
  FillAttributeBoxes(context);
  k.fontSize = w.I32(F::kFontSize);
  SetItemNumber(kSize, k.fontSize);
  SendMessageW(item(kSizeSpin), UDM_SETRANGE32, 1, 999);
  // The image values.
  k.isImage = image ? 1 : 0;
  const int32_t imageX = w.I32(F::kImageValues), imageY = w.I32(F::kImageValues + 4);
  k.scale = w.I32(F::kImageValues + 8);
  k.lightness = w.I32(F::kImageValues + 12);
  k.positioning = w.I32(F::kImageValues + 20);
  k.imageX = imageX;
  k.imageY = imageY;
  SetItemNumber(kScale, k.scale);
  SetItemNumber(kLightness, k.lightness);
  SendMessageW(item(kScaleSpin), UDM_SETRANGE32, 10, 999);
  SendMessageW(item(kLightnessSpin), UDM_SETRANGE32, 0, 90);
  SendMessageW(item(kXSpin), UDM_SETRANGE32, 0, 100);
  SendMessageW(item(kYSpin), UDM_SETRANGE32, 0, 100);
  FillLayeringList(context);
  CheckPositioningRadio(k.positioning);
  SetImageOffsetsForPositioning(k.positioning);
  k.imageX = imageX;
  k.imageY = imageY;
  ApplyDMCWatermarkLocks(docName, context);
  if (image) UpdateControlsForEntry();
}

namespace {
struct FontCollector {
  HWND box;
};
int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* c = reinterpret_cast<FontCollector*>(data);
  if (!(type & TRUETYPE_FONTTYPE) || !font->lfFaceName[0] || font->lfFaceName[0] == u'@') return 1;
  if (SendMessageW(c->box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(font->lfFaceName)) == CB_ERR)
    SendMessageW(c->box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  return 1;
}
}  // namespace

void CWaterMarkDlg::FillFontBox(PageContext* context) {
  HWND box = item(kFont);
  if (!box) return;
  JXBlock w = Settings(context);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  HDC screen = GetDC(nullptr);
  FontCollector collector{box};
  if (screen) {
    EnumFontsW(screen, nullptr, &AddTrueTypeFace, reinterpret_cast<LPARAM>(&collector));
    ReleaseDC(nullptr, screen);
  }
  // The stored face and the default face of new watermarks stay choices
  // even where the machine lists no TrueType face of that name: the device
  // prints them through the face that stands in for them, and a person who
  // only turns a watermark does not find its face changed.
  u16string face = w.Text(F::kWatermarkFont, 255);
  char16_t standard[kTextChars] = {};
  GetWatermarkFontName(standard);
  for (const char16_t* keep : {face.c_str(), static_cast<const char16_t*>(standard)})
    if (keep[0] && SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(keep)) == CB_ERR)
      SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(keep));
  LRESULT at = SendMessageW(box, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str()));
  if (at == CB_ERR) {
    char16_t fallback[kTextChars] = {};
    GetWatermarkFontName(fallback);
    at = SendMessageW(box, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(fallback));
    if (at == CB_ERR) {
      at = 0;
      char16_t first[256] = {};
      if (SendMessageW(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first)) != CB_ERR) {
        face = first;
        w.SetText(F::kWatermarkFont, 255, face);
      }
    }
  }
  SendMessageW(box, CB_SETCURSEL, WPARAM(at), 0);
  working_->fontIndex = int32_t(at);
  working_->fontName = face;
}

void CWaterMarkDlg::FillAttributeBoxes(PageContext* context) {
  JXBlock w = Settings(context);
  WorkingWatermark& k = *working_;
  // The colours with their swatches; a monochrome queue offers the first.
  static const int kColorBitmaps[7] = {112, 108, 107, 110, 114, 116, 109};
  HANDLE printer = context->treeView->coreHelper() ? context->treeView->coreHelper()->GetPrinterHandle() : nullptr;
  DWORD selection = 0;
  const bool selectionDriver = GetPrinterDataDword(printer, u"QuessaPrinter", &selection) == 0 && selection != 0;
  const int colors =
      (selectionDriver && !context->treeView->IsColorDevice()) || w.U16(F::kColorMode) == 1 ? 1 : 7;
  HWND colorBox = item(kColor);
  if (colorImages_) ImageList_Destroy(colorImages_);
  colorImages_ = ImageList_Create(16, 16, ILC_COLOR24, colors, 0);
  SendMessageW(colorBox, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < colors; ++i) {
    HBITMAP swatch = resourceModule() ? LoadBitmapW(resourceModule(), MAKEINTRESOURCEW(kColorBitmaps[i])) : nullptr;
    int image = -1;
    if (swatch && colorImages_) image = ImageList_Add(colorImages_, swatch, nullptr);
    if (swatch) DeleteObject(swatch);
    u16string text = Text(754 + i, u"");
    COMBOBOXEXITEMW entry{};
    entry.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    entry.iItem = i;
    entry.pszText = text.data();
    entry.iImage = entry.iSelectedImage = image;
    SendMessageW(colorBox, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
  }
  SendMessageW(colorBox, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(colorImages_));
  const int32_t color = w.I32(F::kColor);
  if (SendMessageW(colorBox, CB_SETCURSEL, WPARAM(color), 0) == CB_ERR && color > 0 && !preview_.colorDevice)
    SendMessageW(colorBox, CB_SETCURSEL, 0, 0);
  k.color = color;
  HWND shade = item(kShade), style = item(kStyle);
  SendMessageW(shade, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 9; ++i) SendMessageW(shade, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(730 + i, u"").c_str()));
  SendMessageW(style, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 4; ++i) SendMessageW(style, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(739 + i, u"").c_str()));
  k.shadeLevel = w.I32(F::kShade);
  k.fontStyle = w.I32(F::kStyle);
  SendMessageW(shade, CB_SETCURSEL, WPARAM(k.shadeLevel >= 0 && k.shadeLevel <= 8 ? k.shadeLevel : -1), 0);
  SendMessageW(style, CB_SETCURSEL, WPARAM(k.fontStyle >= 0 && k.fontStyle <= 3 ? k.fontStyle : -1), 0);
}

void CWaterMarkDlg::FillLayeringList(PageContext* context) {
  HWND box = item(kLayering);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 3; ++i) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(7796 + i, u"").c_str()));
  const int32_t layering = Settings(context).I32(F::kImageValues + 16);
  if (layering >= 0 && layering <= 2) SendMessageW(box, CB_SETCURSEL, WPARAM(layering), 0);
  working_->layering = layering;
}

// ---- the selected entry ----

void CWaterMarkDlg::ShowSelectedWatermark(PageContext* context) {
  WatermarkListEntry* e = selectedEntry();
  if (!e || !working_) return;
  WorkingWatermark& k = *working_;
  const WatermarkTokens tokens = Tokens();
  k.name = e->name;
  u16string preview = e->text;
  if (IsUserNameWatermark(e->name.c_str())) {
    u16string user;
    GetCurrentUserName(user);
    if (!user.empty()) preview = user;
  } else if (tokens.IsComputerNameToken(e->name.c_str())) {
    char16_t computer[260] = {};
    preview = GetComputerNameString(computer, 260) ? u16string(computer) : u16string();
  } else if (tokens.IsDateTimeToken(e->name.c_str())) {
    char16_t when[256] = {};
    FormatCurrentDateTime(e->dateFormat, e->timeFormat, when, 256);
    preview = when;
  } else if (tokens.IsDocumentNameToken(e->name.c_str())) {
    preview = Text(7546, u"%DocumentName");
  } else if (tokens.IsPageNumberToken(e->name.c_str())) {
    preview = Text(7547, u"#PageNumber");
  } else if (e->isImage) {
    k.imagePath = e->imagePath;
    preview = e->name;
  }
  k.previewText = preview;
  k.textLength = int32_t(preview.size());
  HWND fonts = item(kFont);
  LRESULT at = SendMessageW(fonts, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(e->fontName.c_str()));
  if (at == CB_ERR) {
    char16_t fallback[kTextChars] = {};
    GetWatermarkFontName(fallback);
    at = SendMessageW(fonts, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(fallback));
    if (at != CB_ERR) e->fontName = fallback;
    else at = 0;
  }
  k.fontIndex = int32_t(at);
  k.fontName = e->fontName;
  k.angle = e->angle;
  k.angleMode = e->angleMode;
  k.fontSize = e->fontSize;
  k.shadeLevel = e->shadeLevel;
  k.fontStyle = e->fontStyle;
  k.color = e->color;
  const int before = selfUpdate_;
  selfUpdate_ = 1;
  SetText(item(kMessage), preview);
  selfUpdate_ = before;
  if (e->name == previousSelectionName_ && !IsNone(e->name)) {
    SendMessageW(item(kMessage), EM_SETSEL, 0, -1);
    SetFocus(item(kMessage));
  }
  if (tokens.IsDateTimeToken(e->name.c_str())) {
    CheckDateFormatRadio(e->dateFormat);
    CheckTimeFormatRadio(e->timeFormat);
  }
  if (!tokens.IsDocumentNameToken(e->name.c_str()) && !tokens.IsPageNumberToken(e->name.c_str()) &&
      !tokens.IsDateTimeToken(e->name.c_str())) {
    CheckRadioButton(dialog_, kDiagonal, kCustomAngle,
                     k.angleMode == 0 ? kDiagonal : k.angleMode == 1 ? kHorizontal : kCustomAngle);
    const bool custom = k.angleMode == 2;
    EnableWindow(item(kAngle), custom);
    EnableWindow(item(kAngleSpin), custom);
  }
  SetItemNumber(kAngle, k.angle);
  SendMessageW(fonts, CB_SETCURSEL, WPARAM(k.fontIndex), 0);
  SendMessageW(item(kColor), CB_SETCURSEL, WPARAM(k.color), 0);
  SendMessageW(item(kShade), CB_SETCURSEL, WPARAM(k.shadeLevel), 0);
  SendMessageW(item(kStyle), CB_SETCURSEL, WPARAM(k.fontStyle), 0);
  SetItemNumber(kSize, k.fontSize);
  if (e->position) {
    k.position = e->position;
    k.formatText = e->formatText;
    k.dateFormat = e->dateFormat;
    k.timeFormat = e->timeFormat;
    if (e->position != 5) {
      k.angleMode = 1;
      k.angle = 0;
    }
    CheckDlgButton(dialog_, kMakeGroup, BST_CHECKED);
    EnableWindow(item(kCustomize), TRUE);
  } else {
    k.position = 0;
    k.formatText.clear();
    k.dateFormat = e->dateFormat;
    k.timeFormat = e->timeFormat;
    CheckDlgButton(dialog_, kMakeGroup, BST_UNCHECKED);
    EnableWindow(item(kCustomize), FALSE);
    if (IsNone(e->name)) {
      EnableWindow(item(kMakeGroup), FALSE);
      EnableWindow(item(kMessage), TRUE);
    }
  }
  if (!e->isImage) k.imagePath = e->imagePath;
  SetText(item(kPath), k.imagePath);
  SendMessageW(item(kPath), EM_SETSEL, 0, -1);
  k.isImage = e->isImage;
  k.imageX = e->imageX;
  k.imageY = e->imageY;
  k.scale = e->scale;
  k.lightness = e->lightness;
  k.layering = e->layering;
  k.positioning = e->positioning;
  CheckPositioningRadio(k.positioning);
  selfUpdate_ = 1;
  SetItemNumber(kScale, k.scale);
  SetItemNumber(kLightness, k.lightness);
  SetItemNumber(kX, k.imageX);
  SetItemNumber(kY, k.imageY);
  selfUpdate_ = before;
  SendMessageW(item(kLayering), CB_SETCURSEL, WPARAM(k.layering >= 0 && k.layering <= 2 ? k.layering : -1), 0);
  (void)context;
}

void CWaterMarkDlg::CommitWorkingWatermark() {
  WatermarkListEntry* e = selectedEntry();
  if (!working_ || !e) return;
  WorkingWatermark& k = *working_;
  const bool samePosition = k.position == e->position;
  if (samePosition && k.angleMode >= 0 && k.angleMode <= 2) e->angleMode = k.angleMode;
  HWND fonts = item(kFont);
  if (fonts && SendMessageW(fonts, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(k.fontName.c_str())) == CB_ERR) {
    char16_t fallback[kTextChars] = {};
    GetWatermarkFontName(fallback);
    if (SendMessageW(fonts, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(fallback)) != CB_ERR) {
      k.fontName = fallback;
    } else {
      char16_t first[256] = {};
      if (SendMessageW(fonts, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first)) != CB_ERR) k.fontName = first;
    }
  }
  e->fontName = k.fontName;
  if (samePosition) {
    e->fontSize = k.fontSize;
    e->shadeLevel = k.shadeLevel;
    e->fontStyle = k.fontStyle;
    e->angle = k.angle;
  }
  e->color = k.color;
  if (k.position == 0 && e->position == 0) {
    e->dateFormat = k.dateFormat;
    e->timeFormat = k.timeFormat;
  }
  int32_t id = 0;
  e->stringId = FindBuiltinIdByLocalizedName(k.name.c_str(), &id) ? id : 0;
  e->isImage = k.isImage;
  e->imagePath = k.imagePath;
  e->imageX = k.imageX;
  e->imageY = k.imageY;
  e->scale = k.scale;
  e->lightness = k.lightness;
  e->layering = k.layering;
  e->positioning = k.positioning;
}

void CWaterMarkDlg::StoreToSettings(PageContext* context) {
  if (!working_) return;
  WorkingWatermark& k = *working_;
  JXBlock w = Settings(context);
  WatermarkListEntry* e = selectedEntry();
  if (!k.previewText.empty()) {
    w.SetText(F::kWatermarkName, F::kWatermarkUnits, k.name);
    w.SetText(F::kWatermarkText, F::kWatermarkUnits, k.previewText);
  } else if (e) {
    w.SetText(F::kWatermarkName, F::kWatermarkUnits, e->name);
    w.SetText(F::kWatermarkText, F::kWatermarkUnits, e->position ? u16string() : e->name);
  }
  w.SetText(F::kWatermarkFont, 255, k.fontName);
  w.SetI32(F::kAngle, k.angle);
  w.SetI32(F::kFontSize, k.fontSize);
  w.SetI32(F::kAngleKind, k.angleMode);
  w.SetI32(F::kShade, k.shadeLevel);
  w.SetI32(F::kStyle, k.fontStyle);
  w.SetI32(F::kColor, k.color);
  w.SetI32(F::kDateFormat, k.dateFormat);
  w.SetI32(F::kTimeFormat, k.timeFormat);
  int32_t id = 0;
  w.SetI32(F::kStringId, FindBuiltinIdByLocalizedName(k.name.c_str(), &id) ? id : 0);
  w.SetI32(F::kImageFlag1, k.position);
  w.SetText(JXOffset::WatermarkFormat, F::kWatermarkUnits, k.position ? k.formatText : u16string());
  w.SetI32(F::kImageFlag2, k.isImage);
  w.SetText(F::kImagePath, F::kWatermarkUnits, !k.previewText.empty() || !e ? k.imagePath : e->imagePath);
  const int32_t image[6] = {k.imageX, k.imageY, k.scale, k.lightness, k.layering, k.positioning};
  for (int i = 0; i < 6; ++i) w.SetI32(F::kImageValues + 4 * size_t(i), image[i]);
}

void CWaterMarkDlg::DetectChanges(PageContext* context) {
  if (!working_ || !context->tab) return;
  CJXEffectsTab* tab = TabOf(context);
  if (!tab->pageParam() || !tab->pageParam()->pOEMDM) return;
  const JXBlock p = static_cast<JXPrivateDevMode*>(tab->pageParam()->pOEMDM)->View();
  const WorkingWatermark& k = *working_;
  const int angleMode = Checked(dialog_, kDiagonal) ? 0 : Checked(dialog_, kHorizontal) ? 1 : 2;
  const int dateFormat = Checked(dialog_, kDdMmYyyy) ? 1 : Checked(dialog_, kYyyyMmDd) ? 2 : 0;
  const int timeFormat = Checked(dialog_, kTwentyFourHours) ? 1 : 0;
  int positioning = 4;
  for (int i = 0; i < 9; ++i)
    if (Checked(dialog_, kTopLeft + i)) positioning = i;
  const bool differs =
      k.name != p.Text(F::kWatermarkName, F::kWatermarkUnits) || k.fontName != p.Text(F::kWatermarkFont, 255) ||
      k.color != p.I32(F::kColor) || k.shadeLevel != p.I32(F::kShade) || k.fontSize != p.I32(F::kFontSize) ||
      k.fontStyle != p.I32(F::kStyle) || k.angle != p.I32(F::kAngle) || angleMode != p.I32(F::kAngleKind) ||
      dateFormat != p.I32(F::kDateFormat) || timeFormat != p.I32(F::kTimeFormat) ||
      k.formatText != p.Text(JXOffset::WatermarkFormat, F::kWatermarkUnits) || k.position != p.I32(F::kImageFlag1) ||
      k.imagePath != p.Text(F::kImagePath, F::kWatermarkUnits) || k.imageX != p.I32(F::kImageValues) ||
      k.imageY != p.I32(F::kImageValues + 4) || k.scale != p.I32(F::kImageValues + 8) ||
      k.lightness != p.I32(F::kImageValues + 12) || k.layering != p.I32(F::kImageValues + 16) ||
      positioning != p.I32(F::kImageValues + 20);
  if (differs) changed = 1;
}

// ---- enabling ----

void CWaterMarkDlg::UpdateNewDeleteButtons(PageContext*) {
  WatermarkListEntry* e = selectedEntry();
  const WatermarkTokens tokens = Tokens();
  const int sel = ListSelection();
  bool canDelete = e && !IsNone(e->name) && !(sel >= 0 && ListText(sel) == noneText);
  if (canDelete) {
    const char16_t* n = e->name.c_str();
    canDelete = !IsUserNameWatermark(n) && !tokens.IsDateTimeToken(n) && !tokens.IsComputerNameToken(n) &&
                !tokens.IsDocumentNameToken(n) && !tokens.IsPageNumberToken(n) && !tokens.IsWatermarkImageToken(n) &&
                !(e->flags & WM_ENTRY_PRINTER_ONLY);
  }
  EnableWindow(item(kDelete), canDelete);
  const bool image = e && e->isImage && !tokens.IsWatermarkImageToken(e->name.c_str());
  EnableWindow(item(kNew), !image);
}

void CWaterMarkDlg::EnableEditing(PageContext* context, bool on) {
  WatermarkListEntry* e = selectedEntry();
  static const int kEditing[] = {kDiagonal,   kHorizontal, kCustomAngle, kFont,      kFontLabel,  kColor,
                                 kColorLabel, kShade,      kShadeLabel,  kSize,      kSizeSpin,   kSizeLabel,
                                 kStyle,      kStyleLabel, kMmDdYyyy,    kDdMmYyyy,  kYyyyMmDd,   kTwelveHours,
                                 kTwentyFourHours, kBrowse, kScale,      kScaleSpin, kLightness,  kLightnessSpin,
                                 kLayering,   kDelete,     IDOK};
  for (int id : kEditing) EnableWindow(item(id), on);
  for (int i = 0; i < 9; ++i) EnableWindow(item(kTopLeft + i), on);
  const bool plainText = e && !IsMacro(e->name) && !e->position && !e->isImage;
  EnableWindow(item(kMessage), on && (plainText || !e));
  EnableWindow(item(kPath), FALSE);
  CheckDlgButton(dialog_, kMakeGroup, e && e->position ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(item(kMakeGroup), on && e && e->position);
  EnableWindow(item(kCustomize), on && e && e->position);
  if (on) UpdateDynamicCheckBox();
  const bool custom = on && working_ && working_->angleMode == 2;
  EnableWindow(item(kAngle), custom);
  EnableWindow(item(kAngleSpin), custom);
  for (int id : {kX, kXSpin, kY, kYSpin}) EnableWindow(item(id), FALSE);
  if (on && e && e->isImage && (working_ ? working_->imagePath.empty() : e->imagePath.empty()))
    EnableWindow(item(IDOK), FALSE);
  ApplyDMCWatermarkLocks(working_ ? working_->name : u16string(), context);
}

// ---- the dialog procedure ----

void CWaterMarkDlg::OnCommand(PageContext* context, int id, int code) {
  switch (id) {
    case kNames:
      if (code == LBN_SELCHANGE) OnSelectionChange(context);
      return;
    case kMessage:
      if (code == EN_CHANGE) OnMessageChange(context);
      else if (code == EN_KILLFOCUS) OnMessageKillFocus();
      return;
    case kAngle:
    case kSize:
    case kScale:
    case kLightness:
    case kX:
    case kY:
      if (code == EN_CHANGE) OnNumberChange(id);
      else if (code == EN_KILLFOCUS) OnNumberKillFocus(id);
      return;
    case kFont:
    case kColor:
    case kShade:
    case kStyle:
    case kLayering: {
      if (code != CBN_SELCHANGE || !working_) return;
      const LRESULT at = SendMessageW(item(id), CB_GETCURSEL, 0, 0);
      if (ListSelection() >= 0) {
        BackupCurrentWatermark();
        if (id == kFont) {
          char16_t face[256] = {};
          if (at != CB_ERR) SendMessageW(item(id), CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(face));
          working_->fontName = face;
          working_->fontIndex = int32_t(at);
        } else if (id == kColor) {
          working_->color = int32_t(at);
        } else if (id == kShade) {
          working_->shadeLevel = int32_t(at);
        } else if (id == kStyle) {
          working_->fontStyle = int32_t(at);
        } else {
          working_->layering = int32_t(at);
        }
      }
      if (id == kLayering) UpdateNewDeleteButtons(context);
      Invalidate();
      return;
    }
    case kDiagonal:
    case kHorizontal:
    case kCustomAngle: {
      if (code != BN_CLICKED || !working_) return;
      CheckRadioButton(dialog_, kDiagonal, kCustomAngle, id);
      const bool custom = id == kCustomAngle;
      EnableWindow(item(kAngle), custom);
      EnableWindow(item(kAngleSpin), custom);
      const bool selection = ListSelection() >= 0;
      if (selection) BackupCurrentWatermark();
      if (id == kDiagonal) {
        selfUpdate_ = 1;
        SetItemNumber(kAngle, diagonalAngle);
        selfUpdate_ = 0;
        if (selection) {
          working_->angle = diagonalAngle;
          working_->angleMode = 0;
        }
      } else if (id == kHorizontal) {
        selfUpdate_ = 1;
        SetItemNumber(kAngle, 0);
        selfUpdate_ = 0;
        if (selection) {
          working_->angle = 0;
          working_->angleMode = 1;
        }
      } else if (selection) {
        working_->angleMode = 2;
      }
      Invalidate();
      return;
    }
    case kMmDdYyyy:
    case kDdMmYyyy:
    case kYyyyMmDd:
      if (code == BN_CLICKED) SetDateFormat(id - kMmDdYyyy, true);
      return;
    case kTwelveHours:
    case kTwentyFourHours:
      if (code == BN_CLICKED) SetTimeFormat(id - kTwelveHours, true);
      return;
    case kNew:
      if (code == BN_CLICKED) OnNew(context);
      return;
    case kDelete:
      if (code == BN_CLICKED) OnDelete(context);
      return;
    case kMakeGroup:
      if (code == BN_CLICKED) OnGroupCheck(context);
      return;
    case kCustomize:
      if (code == BN_CLICKED) OnCustomize(context);
      return;
    case kBrowse:
      if (code == BN_CLICKED) BrowseForImage();
      return;
    case kPortrait:
    case kLandscape:
      if (code == BN_CLICKED) OnOrientation(context);
      return;
    case IDOK:
      OnOk(context);
      return;
    case IDCANCEL:
      OnCancel(context, false);
      return;
    default:
      if (id >= kTopLeft && id <= kBottomRight && code == BN_CLICKED && working_) {
        const int code2 = id - kTopLeft;
        CheckPositioningRadio(code2);
        SetImageOffsetsForPositioning(code2);
        if (ListSelection() >= 0) {
          BackupCurrentWatermark();
          working_->positioning = code2;
          working_->imageX = positionX_;
          working_->imageY = positionY_;
        }
        UpdateNewDeleteButtons(context);
        Invalidate();
      }
      return;
  }
}

INT_PTR CALLBACK CWaterMarkDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* context = reinterpret_cast<PageContext*>(lParam);
      if (!context || !context->tab || !context->treeView) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      TabOf(context)->watermarkEditor().OnInitDialog(dialog, context);
      return FALSE;
    }
    switch (message) {
      case WM_COMMAND:
      case WM_PAINT:
      case WM_CLOSE:
      case WM_SETCURSOR:
      case WM_HELP:
      case WM_CONTEXTMENU:
      case WM_LBUTTONDOWN:
      case WM_DRAWITEM:
        break;
      default:
        return FALSE;
    }
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!context) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    CWaterMarkDlg& self = TabOf(context)->watermarkEditor();
    switch (message) {
      case WM_COMMAND:
        self.OnCommand(context, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(dialog, &paint);
        EndPaint(dialog, &paint);
        self.Paint(context);
        return FALSE;
      }
      case WM_DRAWITEM:
        self.Invalidate();
        return TRUE;
      case WM_CLOSE:
        self.OnCancel(context, true);
        return TRUE;
      case WM_LBUTTONDOWN:
        self.ClampNumbers();
        return FALSE;
      case WM_SETCURSOR: {
        HWND over = reinterpret_cast<HWND>(wParam);
        const bool canvas = over && (over == self.item(kPortrait) || over == self.item(kLandscape));
        SetCursor(LoadCursorW(nullptr, canvas ? IDC_HAND : IDC_ARROW));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      case WM_HELP:
      case WM_CONTEXTMENU: {
        HWND control = nullptr;
        if (message == WM_HELP) {
          const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
          control = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
          if (control == dialog && info) control = WatermarkHelpControl(dialog, dialog, MAKELPARAM(info->MousePos.x, info->MousePos.y));
        } else {
          control = WatermarkHelpControl(dialog, reinterpret_cast<HWND>(wParam), lParam);
        }
        if (!control || control == dialog || !IsWindowVisible(control)) return TRUE;
        // A locked property's control points to the locking topic.
        HelpTopicRow map[std::size(kHelpMap)];
        std::copy(std::begin(kHelpMap), std::end(kHelpMap), map);
        IJXCoreUIHelper* core = context->treeView->coreHelper();
        HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
        struct Locked {
          const char16_t* property;
          int ids[2];
        };
        static const Locked kLocked[] = {{u"WMText", {kMessage, 0}},      {u"WMFont", {kFont, 0}},
                                         {u"WMColor", {kColor, 0}},       {u"WMShadeLevel", {kShade, 0}},
                                         {u"WMFontSize", {kSize, kSizeSpin}}, {u"WMFontStyle", {kStyle, 0}}};
        for (const Locked& l : kLocked)
          if (CJXTreeView::IsDMCLocked(printer, nullptr, l.property))
            for (HelpTopicRow& row : map)
              if (row.controlId && (row.controlId == l.ids[0] || row.controlId == l.ids[1])) row.topic = 15147;
        ShowWatermarkHelp(control, map, int(std::size(map)) - 1, context);
        return TRUE;
      }
    }
  } catch (...) {
  }
  return FALSE;
}
