#include "second_process.h"

#include <cstring>

#include "platform/text.h"
#include "win32/files.h"
#include "win32/threads.h"

extern char** environ;

namespace tovtest {

namespace {

// The test's environment with the variables replaced, as a Unicode block:
// NAME=VALUE entries each ended by a null, the block by one more.
std::u16string EnvironmentBlock(const SecondProcess::Variables& variables) {
  std::u16string block;
  auto append = [&block](const std::string& entry) {
    block += platform::FromUtf8(entry);
    block.push_back(u'\0');
  };
  for (char** e = environ; e && *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    const size_t nameLength = equals ? static_cast<size_t>(equals - *e) : std::strlen(*e);
    bool replaced = false;
    for (const auto& [name, value] : variables)
      replaced = replaced || (name.size() == nameLength && std::strncmp(*e, name.c_str(), nameLength) == 0);
    if (!replaced) append(*e);
  }
  for (const auto& [name, value] : variables) append(name + "=" + value);
  block.push_back(u'\0');
  return block;
}

}  // namespace

SecondProcess::SecondProcess(std::u16string commandLine, const Variables& variables) {
  std::u16string environment = EnvironmentBlock(variables);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  commandLine.push_back(u'\0');
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &info)) {
    error_ = GetLastError();
    return;
  }
  process_ = info.hProcess;
  thread_ = info.hThread;
}

SecondProcess::~SecondProcess() {
  if (!process_) return;
  if (!ended_) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, kHangBoundMs);
  }
  CloseHandle(thread_);
  CloseHandle(process_);
}

bool SecondProcess::Wait(DWORD* exitCode, DWORD boundMs) {
  if (!process_) return false;
  if (WaitForSingleObject(process_, boundMs) != WAIT_OBJECT_0) return false;
  ended_ = true;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  if (exitCode) *exitCode = code;
  return true;
}

}  // namespace tovtest
