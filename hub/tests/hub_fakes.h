// A recording stand-in of the hub's seams for the tests: the chooser
// answers from a script, every launch and request is written down.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hub/printing_extension.h"
#include "hub/seams.h"

namespace hubtest {

struct RecordingServices : hub::HubServices {
  std::deque<int> chooserAnswers;                       // empty: 2
  std::function<void(QuessaPrintingExtension&)> onChooser;  // runs inside the chooser
  std::vector<std::string> calls;
  std::vector<std::u16string> messages;
  int policies = 0;

  RecordingServices() { hub::SetHubServices(this); }
  ~RecordingServices() override {
    hub::ShutdownPrintingExtensions();
    hub::SetHubServices(nullptr);
  }
  std::unique_ptr<hub::ManagedPolicy> CreatePolicy() override {
    ++policies;
    return std::make_unique<hub::ManagedPolicy>();
  }
  int RunDestinationChooser(QuessaPrintingExtension& ext, int reason, const char16_t*, HWND, LPARAM) override {
    calls.push_back("chooser:" + std::to_string(reason));
    if (onChooser) onChooser(ext);
    if (chooserAnswers.empty()) return 2;
    int a = chooserAnswers.front();
    chooserAnswers.pop_front();
    return a;
  }
  int ShowMessageBox(HWND, const std::u16string& text, const std::u16string&, UINT, bool) override {
    messages.push_back(text);
    return IDOK;
  }
  bool LaunchResumePrintJob(QuessaPrintingExtension&, HANDLE, DWORD paused, DWORD previous) override {
    calls.push_back("resume:" + std::to_string(paused) + "," + std::to_string(int(previous)));
    return true;
  }
  bool LaunchMakePermanent(QuessaPrintingExtension&, HANDLE) override {
    calls.push_back("permanent");
    return true;
  }
  void SendJobStartRequest(HANDLE, DWORD jobId, bool, bool, const std::u16string&, const std::u16string&) override {
    calls.push_back("jobstart:" + std::to_string(jobId));
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

}  // namespace hubtest
