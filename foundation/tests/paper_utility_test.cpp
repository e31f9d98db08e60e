/*
 * Checks how CPaperUtility keeps a user's own paper forms in registry slots and merges them with
 * the forms the spooler lists. The fixture installs a test queue and stores in its printer data
 * the GUID that names the user's key; LoadForms then creates that key, SaveUserForm fills slots in
 * it, and another LoadForms is run before the tests look for saved forms in the list. A saved form
 * is listed there when the spooler has a form with its slot's name. The remaining tests cover the
 * 32-byte slot record, EnumPrinterForms and the choice between name and display name.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/paper_utility.h"
#include "foundation/user_printer_settings.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include <sqlite3.h>
#include "test_queue.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

// The GUID has to be the same as the one SetUp writes to the printer data, or the registry check
// would look under another key.
constexpr const char16_t* kFormsPath =
    u"Software\\Morvane-Tessaly\\{0D1C2B3A-4F5E-4A6B-8C7D-9E0F1A2B3C4D}\\JXCUSTOMForms";

class PaperUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
    std::u16string g = u"{0D1C2B3A-4F5E-4A6B-8C7D-9E0F1A2B3C4D}";
    ASSERT_EQ(SetPrinterDataExW(printer_, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                                reinterpret_cast<BYTE*>(g.data()), DWORD((g.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void AddSpoolerForm(const char16_t* name, DWORD flags, LONG w, LONG h, const char* keyword = nullptr) {
    // The imageable area is the whole sheet, from 0,0 to w,h.
    FORM_INFO_1W f{flags, const_cast<LPWSTR>(name), SIZEL{w, h}, RECTL{0, 0, w, h}};
    if (!keyword) {
      ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&f)));
      return;
    }
    // The spooler stand-in takes a form's keyword only with its installed
    // forms; the test sets it in the machine state the way an install would.
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&f)));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(platform::store::Db(), "UPDATE spl_forms SET keyword=? WHERE name=?", -1, &st, nullptr),
              SQLITE_OK);
    std::string n = platform::ToUtf8(name);
    // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(st, 1, keyword, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    // An UPDATE yields no rows, so its single step ends with SQLITE_DONE.
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  static CJXForm UserForm(const char16_t* name, int32_t w, int32_t h) {
    return CJXForm(name, CJXForm::kUser, w, h, 0, 0, w, h);
  }
  // The utility needs the user's key to exist before it stores forms; loading creates it.
  void Load() { paper_.LoadForms(printer_); }
  // Compares the whole name with letter case, which is stricter than SaveUserForm, which ignores
  // case, and FindFormIdByName, which accepts a part of the name.
  CJXForm* FindByName(const std::u16string& name) {
    for (auto& [id, form] : paper_.forms())
      if (form->name == name) return form;
    return nullptr;
  }

  // Declared first and therefore destroyed last, after the queue and the utility.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
  CPaperUtility paper_;
};

}  // namespace

TEST(UserFormRecord, EncodesTheDocumentedThirtyTwoBytes) {
  UserFormRecord r;
  // The record is eight little-endian 32-bit words: flags, a zero word, width, height, left, top,
  // right, bottom. 297000 is 0x48828 and is stored as 28 88 04 00; -1 becomes four FF bytes.
  r.flags = 2;
  r.width = 210000;   // 0x000334_50
  r.height = 297000;  // 0x00048828
  r.left = 1;
  r.top = -1;
  r.right = 0x01020304;
  r.bottom = 0;
  const BYTE expected[32] = {0x02, 0, 0, 0,    0,    0,    0,    0,    0x50, 0x34, 0x03, 0,    0x28, 0x88, 0x04, 0,
                             0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0};
  auto bytes = r.Encode();
  EXPECT_EQ(0, memcmp(bytes.data(), expected, 32));
  EXPECT_EQ(UserFormRecord::Decode(expected, 32), r);
  EXPECT_EQ(UserFormSlotName(7), u"JX_USERCUSTOMFORM7_DONT_DELETE");
}

TEST_F(PaperUtilityTest, SaveResultsAndSizeVisibleAtOnce) {
  // Without a per-user key nothing can be stored.
  paper_.SetPrinter(printer_);
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"Label", 50000, 30000)), 1);
  Load();
  // The results are 1 for nothing stored, 2 for a new form, 3 for one already there with the same
  // size, 4 for a changed size and, in the next test, 5 for a full table. An empty name is refused
  // like a missing key.
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"", 1, 1)), 1);
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"Label", 50000, 30000)), 2);
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"Card", 85000, 54000)), 2);
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"LABEL", 50000, 30000)), 3);  // letter case ignored
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"Label", 60000, 40000)), 4);
  UserFormRecord r;
  // The new size is visible without another Load.
  ASSERT_TRUE(paper_.GetFormSize(u"Label", r));
  EXPECT_EQ(r.width, 60000);
  EXPECT_EQ(r.height, 40000);
  EXPECT_FALSE(paper_.GetFormSize(u"Nothing", r));

  // What is in the registry is the 32-byte record in the first slot.
  HKEY slot = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kFormsPath) + u"\\JX_USERCUSTOMFORM1_DONT_DELETE").c_str(),
                          0, KEY_READ, &slot),
            ERROR_SUCCESS);
  BYTE data[40] = {};
  DWORD type = 0, size = sizeof(data);
  ASSERT_EQ(RegQueryValueExW(slot, u"Label", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(slot);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(UserFormRecord::Decode(data, size).width, 60000);
  // Neither the LABEL save nor the size change took a new slot, so Card sits in the second.
  EXPECT_EQ(paper_.slotNames().at(u"JX_USERCUSTOMFORM2_DONT_DELETE"), u"Card");
}

TEST_F(PaperUtilityTest, TableOfSixtyIsFull) {
  Load();
  for (int i = 1; i <= 60; ++i) {
    std::string n = "Form " + std::to_string(i);
    // The digits and letters are plain ASCII, so widening them one char at a time is enough.
    ASSERT_EQ(paper_.SaveUserForm(UserForm(std::u16string(n.begin(), n.end()).c_str(), 1000 + i, 1000)), 2) << i;
  }
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"One more", 5000, 5000)), 5);
  // The name is still looked up when the table is full: Form 60 was saved as 1000 + 60 wide, so
  // this is an unchanged form and not a refusal.
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"Form 60", 1060, 1000)), 3);
  // A reload sees all sixty, and deleting one frees a slot.
  Load();
  EXPECT_EQ(paper_.slotNames().size(), 60u);
  // Deletion goes by name; the zero size does not have to match. The second call finds nothing and
  // returns false.
  EXPECT_TRUE(paper_.DeleteUserForm(UserForm(u"Form 7", 0, 0)));
  EXPECT_FALSE(paper_.DeleteUserForm(UserForm(u"Form 7", 0, 0)));
  EXPECT_EQ(paper_.SaveUserForm(UserForm(u"One more", 5000, 5000)), 2);
  // The new form takes the slot that was freed, not one after the last.
  EXPECT_EQ(paper_.slotNames().at(u"JX_USERCUSTOMFORM7_DONT_DELETE"), u"One more");
}

TEST_F(PaperUtilityTest, ListsSpoolerFormsWithSlotFormsUnderUserNames) {
  AddSpoolerForm(u"Tray Label", FORM_PRINTER, 100000, 50000, "TrayLabel:JXSize12");
  AddSpoolerForm(u"JX_USERCUSTOMFORM1_DONT_DELETE", FORM_USER, 1, 1, "");
  AddSpoolerForm(u"JX_USERCUSTOMFORM9_DONT_DELETE", FORM_USER, 1, 1, "");  // no slot of this user
  Load();
  // Goes into slot 1, the first free one, which matches the first of the two slot forms added
  // above. The Load that follows joins the two.
  ASSERT_EQ(paper_.SaveUserForm(UserForm(u"My Receipt", 80000, 200000)), 2);
  Load();
  ASSERT_TRUE(paper_.level2());

  CJXForm* label = FindByName(u"Tray Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->kind, uint32_t(CJXForm::kPrinter));
  // Only the part before the colon of "TrayLabel:JXSize12" is kept.
  EXPECT_EQ(label->keyword, u"TrayLabel");
  EXPECT_EQ(label->width, 100000);
  EXPECT_EQ(label->height, 50000);

  CJXForm* receipt = FindByName(u"My Receipt");
  ASSERT_NE(receipt, nullptr);
  EXPECT_EQ(receipt->kind, uint32_t(CJXForm::kUser));
  // The size comes from the user's record; the spooler's form of that slot is only 1 x 1.
  EXPECT_EQ(receipt->height, 200000);
  EXPECT_TRUE(paper_.IsUserForm(u"My Receipt"));
  EXPECT_FALSE(paper_.IsUserForm(u"Tray Label"));
  // A slot form without a record of this user is left out, and one with a record appears only
  // under the user's name.
  EXPECT_EQ(FindByName(u"JX_USERCUSTOMFORM9_DONT_DELETE"), nullptr);
  EXPECT_EQ(FindByName(u"JX_USERCUSTOMFORM1_DONT_DELETE"), nullptr);

  std::u16string name;
  EXPECT_TRUE(paper_.ResolveFormName(u"JX_USERCUSTOMFORM1_DONT_DELETE", name));
  EXPECT_EQ(name, u"My Receipt");
  EXPECT_TRUE(paper_.HasFormAlias(u"JX_USERCUSTOMFORM1_DONT_DELETE"));
  EXPECT_FALSE(paper_.HasFormAlias(u"JX_USERCUSTOMFORM9_DONT_DELETE"));

  // Ids follow the spooler's order, 1-based; the walk visits them in that order.
  int16_t previous = 0;
  size_t walked = 0;
  paper_.ResetCursor();
  while (CJXForm* f = paper_.NextForm()) {
    EXPECT_GT(f->id, previous);
    previous = f->id;
    ++walked;
  }
  // Together with the rising ids this shows that the walk visits every form exactly once.
  EXPECT_EQ(walked, paper_.forms().size());
  EXPECT_EQ(paper_.FindFormIdByName(nullptr), -1);
  EXPECT_EQ(paper_.FindFormIdByName(u"No such form"), -1);
  EXPECT_EQ(paper_.FindFormIdByName(u"Receipt"), receipt->id);  // contained, not whole

  ASSERT_TRUE(paper_.DeleteUserForm(*receipt));
  Load();
  // The spooler still has the slot form, but without the user's record it is no longer listed
  // under that name.
  EXPECT_EQ(FindByName(u"My Receipt"), nullptr);
}

TEST_F(PaperUtilityTest, EnumerationErrors) {
  // Both start with junk values, so the null check after the failed calls proves that the buffer
  // was reset.
  BYTE* buffer = reinterpret_cast<BYTE*>(1);
  DWORD count = 9;
  EXPECT_FALSE(EnumPrinterForms(nullptr, 1, &buffer, &count));
  EXPECT_FALSE(EnumPrinterForms(printer_, 1, nullptr, &count));
  EXPECT_FALSE(EnumPrinterForms(printer_, 7, &buffer, &count));
  EXPECT_EQ(buffer, nullptr);
  ASSERT_TRUE(EnumPrinterForms(printer_, 1, &buffer, &count));
  EXPECT_GT(count, 0u);
  // After success the buffer belongs to the caller and is released with GlobalFree.
  GlobalFree(buffer);
}

// A paper list shows the spooler's display name of a form, and the user's
// own name for a slot form, which the spooler gives no display name.
TEST_F(PaperUtilityTest, DisplayNameOrName) {
  AddSpoolerForm(u"Tray Label", FORM_PRINTER, 100000, 50000, "TrayLabel:JXSize12");
  AddSpoolerForm(u"JX_USERCUSTOMFORM1_DONT_DELETE", FORM_USER, 1, 1, "");
  Load();
  ASSERT_EQ(paper_.SaveUserForm(UserForm(u"My Receipt", 80000, 200000)), 2);
  Load();
  ASSERT_NE(FindByName(u"Tray Label"), nullptr);
  EXPECT_EQ(FindByName(u"Tray Label")->GetDisplayNameOrName(), u"Tray Label");
  ASSERT_NE(FindByName(u"My Receipt"), nullptr);
  EXPECT_EQ(FindByName(u"My Receipt")->displayName, u"");
  EXPECT_EQ(FindByName(u"My Receipt")->GetDisplayNameOrName(), u"My Receipt");

  struct Case {
    const char16_t *name, *display, *shown;
  };
  // An empty display name falls back to the name; otherwise the display name wins, as LTR shows.
  for (const Case& c : {Case{u"Letter", u"", u"Letter"}, Case{u"LTR", u"Letter (8.5 x 11)", u"Letter (8.5 x 11)"}}) {
    CJXForm form(c.name, CJXForm::kBuiltIn, 1, 1, 0, 0, 1, 1);
    form.displayName = c.display;
    EXPECT_EQ(form.GetDisplayNameOrName(), c.shown) << platform::ToUtf8(c.name);
  }
}
