// The Paper/Quality page made from the UI module's template, headless, over
// a core helper that serves sheet items by standard id and by keyword, with
// the queue's bin and media-type lists a test sets.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/user.h"

// A named namespace of its own keeps the page ids it pulls in out of the
// sources that share a compiler run with its includers.
namespace paperpagetest {
namespace {

using namespace paper_ids;

// One sheet item with its options; `hidden` names option indexes.
struct Item {
  // The option records point into these strings and the item points at the type beside it, so an
  // Item must stay where it was built and its names must not change. That is why the fixture holds
  // its items by unique_ptr.
  std::vector<std::u16string> names;
  std::vector<OPTPARAM> params;
  OPTTYPE type{};
  OPTITEM item{};
  Item(BYTE dmPub, std::vector<std::u16string> n, std::vector<int> hidden = {}) : names(std::move(n)) {
    for (auto& name : names) params.push_back(OPTPARAM{OPTPARAM_CBSIZE, 0, 0, name.data(), 0, 0, {}});
    // The indexes are not checked against the number of names, so a caller must pass existing
    // ones.
    for (int h : hidden) params[size_t(h)].Flags |= OPTPF_HIDE;
    type = OPTTYPE{OPTTYPE_CBSIZE, TVOT_LISTBOX, 0, WORD(params.size()), 0, params.data(), 0, {}, {}};
    item.cbSize = OPTITEM_CBSIZE;
    item.pOptType = &type;
    item.DMPubID = dmPub;
  }
};

// A core helper that serves items by their standard id and features by keyword.
class ItemHelper : public tovuitest::Options {
 public:
  // The helper does not own the items. A test that registers a local Item takes it out of the map
  // again before the Item goes away.
  std::map<uintptr_t, Item*> byId;
  std::map<std::u16string, Item*> byKeyword;
  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** out, int32_t, uint32_t) override {
    Item* found = nullptr;
    // A feature is given either as a small number in the pointer's place or as a real keyword
    // string. No string lies at an address below 256, so the value alone decides which map is
    // asked.
    if (reinterpret_cast<uintptr_t>(feature) < 256) {
      auto it = byId.find(reinterpret_cast<uintptr_t>(feature));
      if (it != byId.end()) found = it->second;
    } else if (auto it = byKeyword.find(feature); it != byKeyword.end()) {
      found = it->second;
    }
    if (!found) return kCoreNotFound;
    *out = &found->item;
    return kCoreOk;
  }
  // Each selection is accepted and the item is left alone, so tests see the selection the page
  // itself wrote.
  int ApplyOptItemSelection(_OPTITEM*, int32_t, uint32_t) override { return kCoreOk; }
};

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Writes one name into a table of fields of N characters each: with N = 24, index 2 starts at 48.
// At most N - 1 characters are copied, so the zero the table was filled with stays as the
// terminator.
template <size_t N>
void PutName(std::vector<char16_t>& field, size_t index, const std::u16string& name) {
  for (size_t i = 0; i < name.size() && i < N - 1; ++i) field[index * N + i] = name[i];
}

class PaperPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is needed for its dialog templates, so it is loaded without running its start
    // code or resolving its imports.
    module_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    sheet_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    page_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_DLG_PAPER_MEDIA), sheet_, Quiet, 0);
    ASSERT_NE(page_, nullptr);
    // The tab takes its control handles from the page, so the dialog has to exist by now.
    tab_.InitControlHandles(page_);
    tree_.SetCoreHelper(&helper_);
    context_.tab = &tab_;
    context_.treeView = &tree_;
    context_.queueInfo = &queue_;
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT ended SetUp early, hence the checks for windows that were
    // not made.
    if (page_) DestroyWindow(page_);
    if (sheet_) DestroyWindow(sheet_);
    FreeLibrary(module_);
    queue_.FreeLists();
  }
  // DC_BINS ids with their DC_BINNAMES; the source item lists the same names.
  void Bins(const std::vector<WORD>& ids, const std::vector<std::u16string>& names) {
    // Both vectors need the same length and at least one entry. The queue's arrays are replaced
    // without being freed, so a test that already has bins calls FreeLists first.
    queue_.binCount = DWORD(ids.size());
    queue_.binNumbers = new WORD[ids.size()];
    std::vector<char16_t> field(ids.size() * 24, 0);
    for (size_t i = 0; i < ids.size(); ++i) {
      queue_.binNumbers[i] = ids[i];
      PutName<24>(field, i, names[i]);
    }
    queue_.binNames = new char16_t[field.size()];
    std::copy(field.begin(), field.end(), queue_.binNames);
    std::vector<std::u16string> options = names;
    // Option 0 gets another name than the queue's first bin, so code that matches the automatic
    // source by its text alone does not find it.
    options[0] = u"Automatically Select";
    source_ = std::make_unique<Item>(4, options);
    helper_.byId[4] = source_.get();
    HWND combo = tab_.control(kSourceCombo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& n : names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  }
  void MediaTypes(const std::vector<DWORD>& ids, const std::vector<std::u16string>& names,
                  std::vector<int> hidden = {}) {
    queue_.mediaTypeCount = DWORD(ids.size());
    queue_.mediaTypeNumbers = new DWORD[ids.size()];
    std::vector<char16_t> field(ids.size() * 64, 0);
    for (size_t i = 0; i < ids.size(); ++i) {
      queue_.mediaTypeNumbers[i] = ids[i];
      PutName<64>(field, i, names[i]);
    }
    queue_.mediaTypeNames = new char16_t[field.size()];
    std::copy(field.begin(), field.end(), queue_.mediaTypeNames);
    media_ = std::make_unique<Item>(12, names, hidden);
    // The previous item is gone once media_ is replaced, so the map has to get the new pointer.
    helper_.byId[12] = media_.get();
  }
  std::vector<std::u16string> TypeEntries() {
    std::vector<std::u16string> out;
    HWND combo = tab_.control(kTypeCombo);
    const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string t(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)), u'\0');
      // The combo also writes a terminating zero. It lands on the string's own terminator, so a
      // buffer of just the text's length is enough.
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
      out.push_back(t);
    }
    return out;
  }
  // A slot is 64 characters of two bytes, which is 128 bytes: slot 2 starts at 4808 + 256 = 5064.
  std::u16string Recent(int slot) { return tree_.workingSettings().View().Text(4808 + size_t(slot) * 128, 64); }

  HMODULE module_ = nullptr;
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
  ItemHelper helper_;
  CJXTreeView tree_;
  CJXPaperMediaTab tab_;
  PrinterQueueInfo queue_;
  PageContext context_;
  std::unique_ptr<Item> source_, media_;
};

}  // namespace
}  // namespace paperpagetest
