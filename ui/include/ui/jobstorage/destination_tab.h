// The Job Storage page of the printing preferences and the control helper it
// embeds. The helper moves the job-storage section of the working settings
// into the page's controls and back, fills the secure-mode choice and shows
// the PIN or password controls; the page handles the messages, the mode and
// secure-mode layouts, leaving, Apply and whether the page differs from the
// applied settings. The rules themselves are JobStorageRules'.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "settings/secrets/secure_print_keys.h"
#include "ui/jobstorage/job_storage_rules.h"
#include "ui/tabs/tab_page.h"
#include "win32/user.h"

struct PageContext;

inline constexpr int IDD_DLG_JOBSTORAGEPAGE = 198;
inline constexpr int IDD_DLG_JOBSTORAGEPAGE_RTL = 200;

namespace jobstorage_ids {
inline constexpr int kDetailsGroup = 513, kText = 338, kText2 = 339, kWarningIcon = 2019, kModeGroup = 315,
                     kOff = 319, kProofAndHold = 320, kPrivateJob = 321, kQuickCopy = 322, kStoredJob = 323,
                     kPinGroup = 486, kSecureChoice = 2006, kPinLabel = 2004, kPin = 336, kPinHint = 342,
                     kPassword = 2000, kConfirm = 2001, kPasswordLabel = 2002, kConfirmLabel = 2003,
                     kPasswordHint = 2005, kDefaultPassword = 2021, kRedIcon = 2010, kGreenIcon = 2011,
                     kUserGroup = 482, kUserAuto = 478, kUserCustom = 479, kUserName = 332, kUserHint = 344,
                     kJobGroup = 484, kJobAuto = 480, kJobCustom = 481, kJobName = 334, kJobHint = 346,
                     kNameExistsLabel = 704, kNameExists = 705, kUniqueLabel = 0xFFFF, kUnique = 677,
                     kJobCount = 886, kNotificationGroup = 488, kDisplayJobId = 487, kAllowUntrusted = 904,
                     kLogoHolder = 111, kHelp = 409, kAbout = 410, kRequirePin = 330;
}  // namespace jobstorage_ids

// The job-storage controls' logic on a window that has them (the page).
class CJobRetOptDlg : public CJXUtility {
 public:
  CJobRetOptDlg();
  ~CJobRetOptDlg() override;

  void SetEncoding(const std::u16string& encoding) { encoding_ = encoding.substr(0, 255); }
  const std::u16string& encoding() const { return encoding_; }
  bool Utf8() const { return encoding_ == u"UTF8"; }

  void InitControls(HWND window, PageContext* context);
  void LoadControls(HWND window, PageContext* context);
  void SaveControls(HWND window, PageContext* context);
  void ApplyLocks(HWND window, PageContext* context, DWORD mode);
  bool LoadKeyProviders(const std::vector<std::u16string>& descriptors);
  void FillSecureModeList(HWND window, bool installed, HANDLE printer, DWORD mode);
  // False when the device has no secure-printing option: no filling lists
  // the key providers' entries then.
  bool providersOffered = true;
  void SelectSecureMode(HWND window, DWORD value, bool enable);
  static DWORD GetSelectedSecureMode(HWND window);
  static LONG GetSelectedProviderKind(HWND window);
  static LONG ProviderKindToItemValue(LONG kind);
  ISecureKeyProvider* FindSelectedProvider(HWND window) const;
  void ShowPinControls(HWND window);
  void HideProtectionControls(HWND window);
  void ShowPasswordControls(HWND window, HANDLE printer, DWORD encryptionHandling);
  static void ShowMatchIcon(HWND window, bool match);
  void SetExplanation(HWND window, UINT stringId);
  void ShowDespoolWarning(HWND window, bool show);
  static void EnablePinGroup(HWND window, bool enable);
  static void EnableUserNameGroup(HWND window, bool enable);
  static void EnableJobNameGroup(HWND window, bool enable);
  static void EnableNotificationGroup(HWND window, bool enable);
  static void EnableJobNameExistsChoice(HWND window, bool enable);
  static void EnableJobCountControls(HWND window, bool enable);
  static void EnableUserNameChoice(HWND window, bool enable);
  void InitControlTexts(HWND window);
  // The numeric help topics, closed by {0, 0}.
  static const HelpTopicRow* GetHelpTable();
  void InitHelpPages();
  const std::u16string& HelpPage(int id) const;
  // The explanatory line of a mode and secure-mode value.
  static UINT ExplanationOf(DWORD mode, DWORD value);

  // Whether the host is one of the defaults editors (Explorer, rundll32, mmc).
  bool IsHostExplorer();
  bool IsHostEditor();
  // The untrusted-certificates choice is written to the queue's printer data,
  // so only a defaults editor whose user may write it is offered the box.
  bool MayOfferUntrustedCertificates(HANDLE printer);

  std::u16string autoJobName;
  std::u16string autoUserName;
  ISecureKeyProvider* selectedProvider = nullptr;  // not owned
  bool pageChanged = false;
  bool retentionLocked = false;
  int productClass = 0;
  bool providersReady() const { return providersReady_; }
  std::vector<ISecureKeyProvider*> providers() const;

 private:
  std::u16string Text(UINT id, const char16_t* fallback);
  void PerModeLayout(HWND window, PageContext* context);

  std::u16string encoding_;
  std::vector<std::pair<int, std::u16string>> helpPages_;
  bool providersReady_ = false;
  std::unique_ptr<SecureKeyProviderFactory> factory_;
};

class CJXDestinationTab : public CJXTabPage {
 public:
  CJXDestinationTab();
  ~CJXDestinationTab() override;

  static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  // Tells the sheet whether the page differs from the applied settings;
  // answers the comparison.
  bool UpdateChangedState(HWND page, PageContext* context);
  // With a key provider chosen: whether the password controls differ from
  // the applied encryption handling (and, in the defaults editor, from the
  // stored default key).
  bool PasswordDiffers(HWND page, DWORD appliedHandling);

  CJobRetOptDlg& helper() { return helper_; }
  bool IsSecurePrintingInstalled(PageContext* context);

 private:
  BOOL OnInitDialog(HWND page, PageContext* context);
  INT_PTR OnCommand(HWND page, PageContext* context, WORD code, WORD id);
  INT_PTR OnNotify(HWND page, PageContext* context, const NMHDR* header);
  void InitControlTexts(HWND page);
  void ProductClassLayout(HWND page, PageContext* context);
  void ModeLayout(HWND page, PageContext* context, DWORD mode);
  void SecureModeLayout(HWND page, PageContext* context);
  // Leaving the page: false keeps the user on it.
  bool CheckLeave(HWND page, PageContext* context);
  HANDLE Printer() const;

  // The sheet's quick-set engine shows and re-checks the active quick set
  // through these; a template without quick-set controls leaves them null.
  void SelectCurrentQuickSet(PageContext* context);

  CJobRetOptDlg helper_;
  HWND help_ = nullptr;
  HWND about_ = nullptr;
  HWND quickSetGroup_ = nullptr, quickSetName_ = nullptr, quickSetSave_ = nullptr, quickSetDelete_ = nullptr;
  // The PIN edit's last accepted text: a change that brings a letter puts
  // it back.
  std::u16string pinText_;
};
