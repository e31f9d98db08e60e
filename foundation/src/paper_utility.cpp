#include "foundation/paper_utility.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

void PutU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

bool Contains(const u16string& text, const char16_t* part) { return text.find(part) != u16string::npos; }

// Closes a registry key at scope exit.
struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};

// The first value of a slot key: its name and up to 32 bytes of data.
bool ReadFirstValue(HKEY slot, u16string& name, UserFormRecord& record) {
  char16_t valueName[261] = {};
  DWORD nameLength = 261;
  BYTE data[UserFormRecord::kSize] = {};
  DWORD type = 0, size = sizeof(data);
  if (RegEnumValueW(slot, 0, valueName, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
  name.assign(valueName, nameLength);
  record = UserFormRecord::Decode(data, size);
  return true;
}

bool WriteRecord(HKEY slot, const u16string& name, const UserFormRecord& record) {
  auto bytes = record.Encode();
  return RegSetValueExW(slot, name.c_str(), 0, REG_BINARY, bytes.data(), DWORD(bytes.size())) == ERROR_SUCCESS;
}

// Width, height and imageable area of a spooler form, from its level-1 record.
bool SpoolerFormSize(HANDLE printer, const char16_t* name, SIZEL& size, RECTL& area) {
  DWORD needed = 0;
  GetFormW(printer, name, 1, nullptr, 0, &needed);
  if (needed < sizeof(FORM_INFO_1W)) return false;
  std::vector<BYTE> buffer(needed, 0);
  if (!GetFormW(printer, name, 1, buffer.data(), needed, &needed)) return false;
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  size = f->Size;
  area = f->ImageableArea;
  return true;
}

u16string KeywordOf(const FORM_INFO_2W& form) {
  if (!form.pKeyword || !*form.pKeyword) return {};
  u16string keyword = platform::FromUtf8(form.pKeyword);
  if (form.Flags & FORM_PRINTER) {
    if (keyword.size() > 254) keyword.resize(254);
    size_t cut = keyword.find(u":JX");
    if (cut != u16string::npos) keyword.resize(cut);
    return keyword;
  }
  if (form.Flags & FORM_BUILTIN) return keyword;
  return {};
}

}  // namespace

std::array<BYTE, UserFormRecord::kSize> UserFormRecord::Encode() const {
  std::array<BYTE, kSize> b{};
  const uint32_t fields[8] = {flags,          reserved,           uint32_t(width), uint32_t(height),
                              uint32_t(left), uint32_t(top),      uint32_t(right), uint32_t(bottom)};
  for (int i = 0; i < 8; ++i) PutU32(b.data() + 4 * i, fields[i]);
  return b;
}

UserFormRecord UserFormRecord::Decode(const BYTE* bytes, size_t size) {
  BYTE b[kSize] = {};
  if (bytes) std::memcpy(b, bytes, size < kSize ? size : kSize);
  UserFormRecord r;
  r.flags = DwordAt(b);
  r.reserved = DwordAt(b + 4);
  r.width = int32_t(DwordAt(b + 8));
  r.height = int32_t(DwordAt(b + 12));
  r.left = int32_t(DwordAt(b + 16));
  r.top = int32_t(DwordAt(b + 20));
  r.right = int32_t(DwordAt(b + 24));
  r.bottom = int32_t(DwordAt(b + 28));
  return r;
}

u16string UserFormSlotName(int n) {
  std::string s = "JX_USERCUSTOMFORM" + std::to_string(n) + "_DONT_DELETE";
  return u16string(s.begin(), s.end());
}

// ---- CJXForm ----

CJXForm::CJXForm(const u16string& name_, uint32_t kind_, int32_t width_, int32_t height_, int32_t left_,
                 int32_t top_, int32_t right_, int32_t bottom_, int16_t id_)
    : name(name_), kind(kind_), width(width_), height(height_), left(left_), top(top_), right(right_),
      bottom(bottom_), id(id_) {}

uint32_t CJXForm::KindFromFlags(DWORD flags) {
  switch (flags) {
    case FORM_USER: return kUser;
    case FORM_BUILTIN: return kBuiltIn;
    case FORM_PRINTER: return kPrinter;
    default: return kNone;
  }
}

const FORM_INFO_1W& CJXForm::SpoolerRecord() {
  spoolerForm.Flags = kind == kBuiltIn ? FORM_BUILTIN : kind == kPrinter ? FORM_PRINTER : FORM_USER;
  spoolerForm.pName = name.data();
  spoolerForm.Size = SIZEL{width, height};
  spoolerForm.ImageableArea = RECTL{left, top, right, bottom};
  return spoolerForm;
}

// ---- CPaperUtility ----

CPaperUtility::~CPaperUtility() { ClearForms(); }

void CPaperUtility::ClearForms() {
  for (auto& [id, form] : forms_) delete form;
  forms_.clear();
  cursor_ = forms_.end();
}

void CPaperUtility::LoadForms(HANDLE printer) {
  printer_ = printer;
  ClearForms();
  userRecords_.clear();
  slotNames_.clear();

  DWORD disposition = 0;
  KeyCloser user{OpenUserPrinterKey(printer, true, &disposition, nullptr)};
  if (user.key) {
    KeyCloser forms;
    if (RegCreateKeyExW(user.key, kUserFormsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                        &forms.key, nullptr) != ERROR_SUCCESS)
      forms.key = nullptr;
    for (DWORD i = 0; forms.key; ++i) {
      char16_t subName[256] = {};
      DWORD length = 256;
      if (RegEnumKeyExW(forms.key, i, subName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      u16string slot(subName, length);
      if (!Contains(slot, kUserFormSlotMarker)) continue;
      KeyCloser slotKey;
      if (RegOpenKeyExW(forms.key, slot.c_str(), 0, KEY_QUERY_VALUE, &slotKey.key) != ERROR_SUCCESS) {
        slotKey.key = nullptr;
        continue;
      }
      u16string name;
      UserFormRecord record;
      if (!ReadFirstValue(slotKey.key, name, record)) continue;
      slotNames_[slot] = name;
      userRecords_[name] = record;
    }
  }

  BYTE* buffer = nullptr;
  DWORD count = 0;
  level2_ = EnumPrinterForms(printer, 2, &buffer, &count) && count > 0;
  if (!level2_) {
    if (buffer) GlobalFree(buffer);
    buffer = nullptr;
    count = 0;
    if (!EnumPrinterForms(printer, 1, &buffer, &count)) return;
  }

  for (DWORD i = 0; i < count; ++i) {
    const int16_t id = static_cast<int16_t>(i + 1);
    CJXForm* form = nullptr;
    if (!level2_) {
      const auto& f = reinterpret_cast<const FORM_INFO_1W*>(buffer)[i];
      form = new CJXForm(f.pName ? f.pName : u"", CJXForm::KindFromFlags(f.Flags), f.Size.cx, f.Size.cy,
                         f.ImageableArea.left, f.ImageableArea.top, f.ImageableArea.right, f.ImageableArea.bottom,
                         id);
    } else {
      const auto& f = reinterpret_cast<const FORM_INFO_2W*>(buffer)[i];
      u16string name = f.pName ? f.pName : u"";
      if (!Contains(name, kUserFormSlotMarker)) {
        SIZEL size{};
        RECTL area{};
        SpoolerFormSize(printer, name.c_str(), size, area);
        form = new CJXForm(name, CJXForm::KindFromFlags(f.Flags), size.cx, size.cy, area.left, area.top,
                           area.right, area.bottom, id);
        form->keyword = KeywordOf(f);
        if (f.pDisplayName) form->displayName = f.pDisplayName;
      } else {
        auto slot = slotNames_.find(name);
        if (slot == slotNames_.end()) continue;
        auto record = userRecords_.find(slot->second);
        if (record == userRecords_.end()) continue;
        const UserFormRecord& r = record->second;
        form = new CJXForm(slot->second, CJXForm::kUser, r.width, r.height, r.left, r.top, r.right, r.bottom, id);
      }
    }
    delete forms_[id];
    forms_[id] = form;
  }
  GlobalFree(buffer);
  cursor_ = forms_.begin();
}

int16_t CPaperUtility::FindFormIdByName(const char16_t* text) const {
  if (!text || forms_.empty()) return -1;
  for (const auto& [id, form] : forms_)
    if (form->name.find(text) != u16string::npos) return id;
  return -1;
}

bool CPaperUtility::IsUserForm(const char16_t* text) const {
  int16_t id = FindFormIdByName(text);
  if (id <= 0) return false;
  auto it = forms_.find(id);
  return it != forms_.end() && it->second->kind == CJXForm::kUser;
}

CJXForm* CPaperUtility::NextForm() {
  if (cursor_ == forms_.end()) return nullptr;
  CJXForm* form = cursor_->second;
  ++cursor_;
  return form;
}

bool CPaperUtility::ResolveFormName(const u16string& slotName, u16string& name) const {
  auto slot = slotNames_.find(slotName);
  if (slot == slotNames_.end() || !userRecords_.count(slot->second)) return false;
  name = slot->second;
  return true;
}

bool CPaperUtility::HasFormAlias(const u16string& slotName) const { return slotNames_.count(slotName) != 0; }

bool CPaperUtility::GetFormSize(const u16string& userFormName, UserFormRecord& record) const {
  auto it = userRecords_.find(userFormName);
  if (it == userRecords_.end()) return false;
  record = it->second;
  return true;
}

int CPaperUtility::SaveUserForm(const CJXForm& form) {
  if (form.name.empty()) return 1;
  DWORD disposition = 0;
  KeyCloser forms{OpenUserPrinterKey(printer_, false, &disposition, kUserFormsKey)};
  if (!forms.key) return 1;

  UserFormRecord record;
  record.flags = form.kind == CJXForm::kBuiltIn ? 1 : form.kind == CJXForm::kPrinter ? 2 : 0;
  record.width = form.width;
  record.height = form.height;
  record.left = form.left;
  record.top = form.top;
  record.right = form.right;
  record.bottom = form.bottom;
  u16string valueName = form.name.substr(0, 254);

  for (int n = 1; n <= kMaxUserForms; ++n) {
    const u16string slot = UserFormSlotName(n);
    KeyCloser slotKey;
    if (RegOpenKeyExW(forms.key, slot.c_str(), 0, KEY_READ | KEY_WRITE, &slotKey.key) != ERROR_SUCCESS) {
      slotKey.key = nullptr;
      if (slotNames_.size() >= size_t(kMaxUserForms)) return 5;
      if (RegCreateKeyExW(forms.key, slot.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &slotKey.key, nullptr) != ERROR_SUCCESS) {
        slotKey.key = nullptr;
        continue;
      }
      if (!WriteRecord(slotKey.key, valueName, record)) {
        // Leave no empty slot behind that would hide the next free one.
        RegCloseKey(slotKey.key);
        slotKey.key = nullptr;
        RegDeleteKeyW(forms.key, slot.c_str());
        continue;
      }
      slotNames_[slot] = valueName;
      userRecords_[valueName] = record;
      return 2;
    }
    u16string stored;
    UserFormRecord old;
    if (!ReadFirstValue(slotKey.key, stored, old)) continue;
    if (!platform::EqualsNoCase(stored, valueName)) continue;
    if (old.width == record.width && old.height == record.height) return 3;
    auto previous = slotNames_.find(slot);
    if (previous != slotNames_.end()) {
      userRecords_.erase(previous->second);
      slotNames_.erase(previous);
    }
    userRecords_.erase(stored);
    // One value a slot: the old spelling goes, the form's own name is written.
    if (stored != valueName) RegDeleteValueW(slotKey.key, stored.c_str());
    if (!WriteRecord(slotKey.key, valueName, record)) return 1;
    slotNames_[slot] = valueName;
    userRecords_[valueName] = record;
    return 4;
  }
  return slotNames_.size() >= size_t(kMaxUserForms) ? 5 : 1;
}

bool CPaperUtility::DeleteUserForm(const CJXForm& form) {
  if (form.name.empty()) return false;
  DWORD disposition = 0;
  KeyCloser forms{OpenUserPrinterKey(printer_, false, &disposition, kUserFormsKey)};
  if (!forms.key) return false;
  for (auto it = slotNames_.begin(); it != slotNames_.end(); ++it) {
    if (it->second != form.name) continue;
    if (RegDeleteKeyW(forms.key, it->first.c_str()) != ERROR_SUCCESS) continue;
    userRecords_.erase(it->second);
    slotNames_.erase(it);
    return true;
  }
  return false;
}

bool EnumPrinterForms(HANDLE printer, DWORD level, BYTE** buffer, DWORD* count) {
  if (!printer || !buffer) return false;
  *buffer = nullptr;
  if (count) *count = 0;
  DWORD needed = 0, returned = 0;
  if (EnumFormsW(printer, level, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0)
    return false;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return false;
  if (!EnumFormsW(printer, level, block, needed, &needed, &returned)) {
    GlobalFree(block);
    return false;
  }
  *buffer = block;
  if (count) *count = returned;
  return true;
}
