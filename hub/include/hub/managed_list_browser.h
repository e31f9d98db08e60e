// A managed printer list published as a web page: the browser window of the
// package's browser module (tovsib37) shows the page, whose printer, device
// and list links use the hub's own schemes. Following a printer link files
// that printer in the list's parser and selects it; the hub then builds a
// confirmation page from the module's template, and the person finishes or
// goes back. The chooser takes the chosen destination as from any search.
#pragma once
#include <memory>
#include <string>

#include "hub/managed_list_discovery.h"
#include "hub/printer_list.h"
#include "win32/base.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace QPrint {

// The events the browser module reports to the hub's callback: (browser
// window, context, code, argument, second argument).
enum BrowserEvent : int {
  kBrowserCreated = 0,
  kBrowserNavigate = 2,        // argument: const char16_t* URL; second: BOOL* cancel
  kBrowserResized = 10,
  kBrowserReset = 11,          // argument: DWORD* value
  kBrowserConfirmationPage = 12,  // argument: const char16_t** page path (the hub's, kept until the next event); second: BOOL* chosen
  kBrowserPageTemplate = 13,   // argument: const char16_t* template
  kBrowserFinish = 14,         // argument: DWORD* value
};
using BrowserEventCallback = LRESULT(CALLBACK*)(HWND browser, void* context, int code, LPARAM argument,
                                                LPARAM second);
using BrowseForPrinterFn = DWORD(WINAPI*)(const char16_t* startUrl, void* context, HWND parent, const char16_t* title,
                                          const char16_t* startUrlAgain, BrowserEventCallback callback, DWORD flag);

inline constexpr const char16_t* kBrowserModule = u"TOVSIB37.DLL";
inline constexpr const char16_t* kPrinterLinkPrefix = u"jxmpl://printer/?";
inline constexpr const char16_t* kDeviceLinkPrefix = u"jxmpl://device/?";
// The browser's controls (its template is the module's).
inline constexpr int kBrowserListName = 1006;
inline constexpr int kBrowserStatus = 1007;
inline constexpr int kBrowserBackButton = 1101;  // .. 1105 Forward, Stop, Refresh, Home

class ManagedListWebBrowserDialog {
 public:
  // The parser is the caller's and outlives the dialog; the selected path
  // belongs to it.
  ManagedListWebBrowserDialog(QuessaPrintingExtension* extension, ManagedPortDiscovery* service,
                              ManagedListParser* parser);
  virtual ~ManagedListWebBrowserDialog();
  ManagedListWebBrowserDialog(const ManagedListWebBrowserDialog&) = delete;
  ManagedListWebBrowserDialog& operator=(const ManagedListWebBrowserDialog&) = delete;

  // Runs the browser module; 1 a printer was chosen, 7 the module's own
  // answer, else 2.
  virtual INT_PTR ShowBrowser(HWND parent, DWORD flag);
  virtual void SetPageTemplate(const char16_t* text);
  virtual BOOL OnPrinterLink(HWND window, const std::u16string& url);
  virtual void OnBrowserCreated(HWND window);
  virtual void OnBrowserResized(HWND window);
  virtual BOOL ResetSelection();
  virtual BOOL Finish();
  // The confirmation page's file (empty: none) and whether a printer is chosen.
  virtual std::u16string BuildConfirmationPage(BOOL* chosen);
  virtual BOOL OnDeviceLink(HWND window, const std::u16string& url);
  virtual BOOL OnListLink(HWND window, const std::u16string& url);
  virtual void CreateToolTips(HWND window);
  virtual std::u16string WritePageFile(const std::u16string& text);

  // The value of a key of a link's query (after its first "?"), the whole
  // key found in any case; false without it.
  static bool GetQueryValue(const std::u16string& url, const std::u16string& key, std::u16string& value);
  // Every placeholder replaced, the search going on after each value.
  static void ReplaceAll(std::u16string& text, const std::u16string& placeholder, const std::u16string& value);
  // The list's address as the browser opens it ("jxmpl(s)://" read as http(s)).
  static std::u16string StartUrl(const std::u16string& listAddress);
  // The device check's command line for a page's printer name and address.
  static std::u16string DeviceCheckCommandLine(const std::u16string& moduleFolder, const std::u16string& printerName,
                                               const std::u16string& address, POINT cursor);
  static LRESULT CALLBACK EventCallback(HWND browser, void* context, int code, LPARAM argument, LPARAM second);

  // A copy of the chosen destination for the chooser (null without one).
  PrintPath* TakeSelectedPrintPath();
  PrintPath* selectedPath() const { return m_selected; }
  INT_PTR resultCode() const { return m_result; }
  const std::u16string& pageFile() const { return m_pageFile; }
  HWND toolTips() const { return m_toolTips; }

 protected:
  std::u16string String(UINT id) const;
  void ErrorBox(HWND window, UINT text);

  QuessaPrintingExtension* m_extension;
  ManagedPortDiscovery* m_service;
  ManagedListParser* m_parser;
  PrintPath* m_selected = nullptr;
  INT_PTR m_result = 2;
  bool m_sizeTracking = false;
  bool m_printerChosen = false;
  HINSTANCE m_toolTipInstance = nullptr;
  std::u16string m_template;
  std::u16string m_pageFile;
  bool m_finished = false;
  HWND m_toolTips = nullptr;
};

}  // namespace QPrint
