// The status dialogs the hub shows while it works on a destination: an
// animation, the destination's name and a status line, with the work on a
// worker thread and the user's buttons held back until the work is done.
// The verify dialog checks and applies a chosen destination for the job's
// queue; the make-permanent dialog turns the current destination into a
// queue of its own.
//
// The worker ends by posting WM_COMMAND to the dialog: IDOK (success),
// 3 (failure) or 4 (make-permanent only: the operation was aborted); the
// verify result is set before the post.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "hub/animating_status_dialog.h"
#include "hub/print_path.h"
#include "hub/quessa_dialog.h"

inline constexpr UINT kStatusDialogTemplate = 105;
inline constexpr UINT_PTR kDeferralTimer = 22202;
inline constexpr UINT kDeferralTickMs = 499;
inline constexpr int kMaxDeferredCommands = 10;
inline constexpr int kStatusFailedCommand = 3;
inline constexpr int kStatusAbortedCommand = 4;
inline constexpr DWORD kStatusJoinMs = 7000;
inline constexpr int kStatusLabelControl1 = 1021;
inline constexpr int kStatusLabelControl2 = 1022;
inline constexpr int kStatusNameControl = 1023;
inline constexpr int kStatusLineControl = 1024;
// Status strings of the resource module.
inline constexpr UINT kCheckingString = 48;
inline constexpr UINT kStoppingString = 49;
inline constexpr UINT kSettingUpString = 114;
inline constexpr UINT kBidiReadingString = 136;
inline constexpr UINT kBidiApplyingString = 137;
inline constexpr UINT kBidiReadyString = 138;
inline constexpr UINT kVerifyTitleString = 85;
inline constexpr UINT kMakePermanentTitleString = 1;
inline constexpr UINT kMakePermanentFailedString = 112;
inline constexpr UINT kMakePermanentDoneString = 113;
inline constexpr UINT kMakePermanentStoppedString = 159;
// The comment of a queue the make-permanent flow made.
inline constexpr const char16_t* kPermanentInstanceComment = u"PermanentInstance";

namespace QPrint {
class Thread;
}

class PrinterStatusDialog : public AnimatingStatusDialog {
 public:
  // The path is not owned.
  PrinterStatusDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path,
                      const char16_t* printerName = nullptr);
  // Waits for a worker that still runs, then deletes it.
  ~PrinterStatusDialog() override;
  // -1 until a verification ends, then a Windows error (0 success, 1223
  // cancelled, 995 aborted).
  virtual LONG GetVerifyResult() const { return m_result.load(); }
  // The work; runs on the worker thread (interactive), or on the caller's
  // thread when a caller verifies without showing the dialog.
  virtual void Verify(bool interactive) = 0;
  virtual bool IsCancelled() const { return m_cancelled.load(); }
  // The worker thread's last error when the work ended without success.
  DWORD failureCode() const { return m_failureCode.load(); }
  virtual void StartVerification();
  virtual void StopVerification();
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnTimer(UINT_PTR id, LPARAM lParam) override;
  void EndDialog(INT_PTR result) override;

  // The status line: a text, or the resource string of an id (the id's
  // number when the module lacks it).
  void SetStatusText(const std::u16string& text);
  void SetStatusText(UINT stringId);
  bool VerificationRunning() const;
  int deferredCount() const { return m_deferrals; }
  QPrint::PrintPath* printPath() const { return m_path; }

 protected:
  // Ends the work: the result, then the command posted to the dialog.
  void Finish(LONG result, int command);
  void PostCommand(int command);
  std::u16string ResourceString(UINT id) const;
  void WaitForWorker();

  QPrint::PrintPath* m_path;
  std::unique_ptr<QPrint::Thread> m_thread;
  std::atomic<LONG> m_result{-1};
  std::atomic<bool> m_cancelled{false};
  std::atomic<DWORD> m_failureCode{0};
  int m_deferrals = 0;
  int m_deferredId = 0;
  LPARAM m_deferredLParam = 0;
  HFONT m_extraBold = nullptr;
};

// Checks the destination for the queue of the extension's destination
// context and points the queue at it.
class PrintPathVerifyDialog : public PrinterStatusDialog {
 public:
  // Opens the queue (full access: BidiState written 0; else use access:
  // BidiState read) for the life of the dialog.
  PrintPathVerifyDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path);
  ~PrintPathVerifyDialog() override;
  virtual void SaveCurrentPort();
  virtual void RestorePreviousPort();
  virtual void SetQueueCommunityName(QPrint::PrintPath* path);
  INT_PTR OnTimer(UINT_PTR id, LPARAM lParam) override;
  void Verify(bool interactive) override;

  // 5 idle, 0 validating, 1 identifying, 2 languages, 4 preparing, 3 applying.
  int step() const { return m_step.load(); }
  const std::u16string& savedPort() const { return m_savedPort; }

 protected:
  // The queue's BidiState, or the last value when it cannot be read.
  DWORD ReadBidiState();
  std::u16string QueueName() const;

  std::atomic<int> m_step{5};
  std::u16string m_savedPort;
  HANDLE m_queue = nullptr;
  DWORD m_lastBidiState = 0;
  std::atomic<bool> m_watchBidi{false};
};

// Makes the current destination a queue of its own on "FILE:" that
// prints to the destination's port.
class MakePermanentDialog : public PrinterStatusDialog {
 public:
  // The path (the current destination) is not owned.
  MakePermanentDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path);
  ~MakePermanentDialog() override;
  void Verify(bool interactive) override;

 protected:
  // Called on the worker once the new queue exists, before it is set up:
  // a cancel from here on removes the queue again.
  virtual void QueueMade(const std::u16string& name) { (void)name; }
};

// The make-permanent flow for the queue's current destination; true when
// the permanent queue was made.
bool RunMakePermanentDialog(HWND owner, QPrint::PrintPath* path, const char16_t* printerName);
