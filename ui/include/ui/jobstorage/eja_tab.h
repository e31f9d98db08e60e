// The Job Accounting page of the printing preferences: the accounting type,
// the user access code and whether the code is asked at every job. The page
// edits the working settings and compares them with the applied ones.
#pragma once
#include <string>

#include "ui/tabs/tab_page.h"
#include "win32/user.h"

struct PageContext;

namespace eja_ids {
inline constexpr int kExplanationGroup = 2050, kExplanation = 2049, kTypeLabel = 2046, kType = 2044,
                     kSettingsGroup = 2045, kCodeLabel = 2055, kCode = 2047, kCodeHint = 2048, kAlwaysPrompt = 904;
inline constexpr size_t kCodeChars = 8;
inline constexpr size_t kMinimumCodeChars = 4;
}  // namespace eja_ids

class CJXEJATab : public CJXTabPage {
 public:
  CJXEJATab() = default;
  ~CJXEJATab() override = default;

  static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  void InitControlTexts();
  void AttachControls(HWND page);
  void LoadControls(HWND page, PageContext* context);
  void ShowCodeControls(int showCommand);
  void SaveControls(HWND page, PageContext* context);
  // Answers whether the page differs from the applied settings.
  bool UpdateChangedState(HWND page);
  static DWORD GetAccountingTypeSelection(HWND page);

 private:
  void OnTypeChanged(HWND page);
  std::u16string Text(UINT id, const char16_t* fallback);

  HWND page_ = nullptr;
  HWND explanationGroup_ = nullptr, explanation_ = nullptr, typeLabel_ = nullptr, type_ = nullptr,
       settingsGroup_ = nullptr, codeLabel_ = nullptr, code_ = nullptr, codeHint_ = nullptr, alwaysPrompt_ = nullptr;
  PageContext* context_ = nullptr;
};
