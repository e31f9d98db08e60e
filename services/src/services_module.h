// The module handle and the list of live services objects of this process.
#pragma once
#include <mutex>

#include "foundation/cs_mutex.h"
#include "printer_services.h"
#include "win32/windows.h"

struct SrvChainNode {
  SrvChainNode* next = nullptr;
  HWND page = nullptr;
  HWND wizard = nullptr;
  CPrinterServices* object = nullptr;
};

// Holds the list for one operation: the in-process lock always, the named
// mutex "SHRMUT_SrvChain" when its wait succeeded.
class SrvChainLock {
 public:
  SrvChainLock();
  ~SrvChainLock();
  bool locked() const { return locked_; }

 private:
  std::lock_guard<std::recursive_mutex> guard_;
  CSMutex mutex_;
  bool locked_ = false;
};

HINSTANCE ServicesModuleHandle();
bool IsRightToLeftUserLanguage();

LONG SrvChainAdd(CPrinterServices* object);
SrvChainNode* SrvChainFindByObject(CPrinterServices* object);
SrvChainNode* SrvChainFindByPage(HWND page);
SrvChainNode* SrvChainFindByWizard(HWND wizard);
// Binds the page window to the object's entry; false when the object has
// no entry or its entry has a page already.
bool SrvChainBindPage(CPrinterServices* object, HWND page);
// The object's current wizard window: set when the entry has none (false
// otherwise, or without an entry); cleared before a page is shown.
bool SrvChainSetWizard(CPrinterServices* object, HWND wizard);
void SrvChainClearWizard(CPrinterServices* object);
LONG SrvChainRemove(CPrinterServices* object);
LONG SrvChainCount();

extern "C" __attribute__((visibility("default"))) INT_PTR CALLBACK ServicesProxy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
