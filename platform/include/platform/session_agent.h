// The user's session as the spooler reaches it: the agent that answers the
// asynchronous UI requests the driver's components send from the spooler
// (or any other process) over the asynchronous notification channel.
//
// A request is the request XML (UTF-16, NUL-terminated), followed for a
// custom-data request by its binary data. A message-box request becomes a
// real MessageBoxW in the agent's process, so whatever answers message boxes
// there (platform::SetMessageBoxResponder) answers it; its reply carries the
// button: <messageBoxUI><buttonID>N</buttonID></messageBoxUI>. A custom-data
// request loads the named module (a bare file name, found as LoadLibraryW
// finds it) and calls the named export with a pointer to the custom data:
//
//   LPWSTR WINAPI Entry(PVOID customData);
//
// The export returns its reply text in a LocalAlloc block (the agent frees
// it with LocalFree) or null; the reply is <CustomData>text</CustomData>.
// Each reply goes back over the request's channel; the sender closes it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "win32/base.h"

namespace platform {

// The channel type of the driver's asynchronous UI requests.
inline constexpr GUID kAsyncUiChannelType = {
    0xF6853F92, 0xEB31, 0x4E23, {0xB6, 0xE7, 0xFD, 0x69, 0x05, 0x61, 0x53, 0xF0}};

class PLATFORM_API SessionAgent {
 public:
  // Called with one line for each request, what it showed and its reply.
  using Trace = std::function<void(const std::string& line)>;
  // Listens for the requests of every printer (or one) sent for the current
  // user of this process.
  explicit SessionAgent(Trace trace = nullptr, const std::u16string& printer = std::u16string());
  ~SessionAgent();
  SessionAgent(const SessionAgent&) = delete;
  SessionAgent& operator=(const SessionAgent&) = delete;
  bool listening() const;
  // Requests answered so far.
  size_t answered() const;
  // Waits (real time) until `count` requests were answered.
  bool WaitAnswered(size_t count, DWORD ms) const;

  struct Impl;

 private:
  struct PLATFORM_API ImplDeleter {
    void operator()(Impl* impl) const;
  };
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

}  // namespace platform
