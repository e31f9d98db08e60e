// The forms of a queue as the paper lists show them: the spooler's forms and
// the user's own custom forms, each of which is registered with the spooler
// under a reserved slot name while its user's name and size are kept in the
// user's per-user key of the queue ("JXCUSTOMForms").
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "win32/base.h"
#include "win32/registry.h"
#include "win32/spooler.h"

inline constexpr const char16_t* kUserFormSlotPattern = u"JX_USERCUSTOMFORM%d_DONT_DELETE";
inline constexpr const char16_t* kUserFormSlotMarker = u"JX_USERCUSTOMFORM";
inline constexpr const char16_t* kUserFormsKey = u"JXCUSTOMForms";
inline constexpr int kMaxUserForms = 60;

// The 32-byte record kept in a slot key (REG_BINARY, little-endian): u32
// flags (0 user, 1 built-in, 2 printer), u32 reserved (0), i32 width, height,
// left, top, right, bottom.
struct UserFormRecord {
  uint32_t flags = 0;
  uint32_t reserved = 0;
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  static constexpr size_t kSize = 32;
  std::array<BYTE, kSize> Encode() const;
  static UserFormRecord Decode(const BYTE* bytes, size_t size);
  bool operator==(const UserFormRecord&) const = default;
};

// The slot key name of slot n (1..60).
std::u16string UserFormSlotName(int n);

class CJXForm {
 public:
  enum Kind : uint32_t { kNone = 0, kUser = 1, kBuiltIn = 2, kPrinter = 3 };

  CJXForm() = default;
  CJXForm(const std::u16string& name, uint32_t kind, int32_t width, int32_t height, int32_t left, int32_t top,
          int32_t right, int32_t bottom, int16_t id = -1);
  virtual ~CJXForm() = default;

  // Kind of a spooler form from its flags.
  static uint32_t KindFromFlags(DWORD flags);

  // The level-1 record for passing this form to the spooler; its name
  // points into this form.
  const FORM_INFO_1W& SpoolerRecord();

  // The name a paper list shows: the spooler's display name, or the form
  // name when the spooler gives none (a user's slot form).
  const std::u16string& GetDisplayNameOrName() const { return displayName.empty() ? name : displayName; }

  std::u16string name;
  // The name the spooler shows for the form; may be empty.
  std::u16string displayName;
  std::u16string keyword;
  uint32_t kind = kNone;
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  FORM_INFO_1W spoolerForm{};
  int16_t id = -1;
};

class CPaperUtility {
 public:
  CPaperUtility() = default;
  virtual ~CPaperUtility();
  CPaperUtility(const CPaperUtility&) = delete;
  CPaperUtility& operator=(const CPaperUtility&) = delete;

  void SetPrinter(HANDLE printer) { printer_ = printer; }
  HANDLE printer() const { return printer_; }

  // Rebuilds the forms, the user records and the slot map from the spooler
  // and the user's key of the queue.
  void LoadForms(HANDLE printer);
  void ClearForms();
  int16_t FindFormIdByName(const char16_t* text) const;
  bool IsUserForm(const char16_t* text) const;
  // Walk: ResetCursor, then NextForm until null.
  void ResetCursor() { cursor_ = forms_.begin(); }
  CJXForm* NextForm();
  bool ResolveFormName(const std::u16string& slotName, std::u16string& name) const;
  bool HasFormAlias(const std::u16string& slotName) const;
  bool GetFormSize(const std::u16string& userFormName, UserFormRecord& record) const;
  // 1 nothing stored, 2 added in a free slot, 3 already there with that size,
  // 4 size rewritten, 5 table full.
  int SaveUserForm(const CJXForm& form);
  bool DeleteUserForm(const CJXForm& form);

  bool level2() const { return level2_; }
  const std::map<int16_t, CJXForm*>& forms() const { return forms_; }
  const std::map<std::u16string, UserFormRecord>& userRecords() const { return userRecords_; }
  const std::map<std::u16string, std::u16string>& slotNames() const { return slotNames_; }

 private:
  HANDLE printer_ = nullptr;
  bool level2_ = false;
  std::map<int16_t, CJXForm*> forms_;
  std::map<int16_t, CJXForm*>::iterator cursor_ = forms_.end();
  std::map<std::u16string, UserFormRecord> userRecords_;
  std::map<std::u16string, std::u16string> slotNames_;
};

// The spooler's forms of a printer at the level, in a zero-filled GlobalAlloc
// block that the caller frees. False (and a null buffer) on failure.
bool EnumPrinterForms(HANDLE printer, DWORD level, BYTE** buffer, DWORD* count);
