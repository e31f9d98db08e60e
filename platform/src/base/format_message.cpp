// The system's message texts of the few codes the package shows.
#include <cstring>
#include <string_view>

#include "win32/base.h"
#include "win32/system.h"

namespace {

struct Message {
  DWORD code;
  const char16_t* text;
};

const Message kMessages[] = {
    {0, u"The operation completed successfully."},
    {2, u"The system cannot find the file specified."},
    {5, u"Access is denied."},
    {8, u"Not enough memory resources are available to process this command."},
    {87, u"The parameter is incorrect."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {1223, u"The operation was canceled by the user."},
    {5010, u"The object already exists."},
    {8348, u"The name is too long."},
    {0x80030008u, u"There is insufficient memory available to complete operation."},
    {0x8007000Eu, u"Not enough memory resources are available to complete this operation."},
};

}  // namespace

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                            DWORD nSize, void*) {
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WORD primary = dwLanguageId & 0x3FF;
  if (dwLanguageId != 0 && dwLanguageId != 0x0400 && primary != 9) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  for (const Message& m : kMessages) {
    if (m.code != dwMessageId) continue;
    std::u16string_view text(m.text);
    const size_t length = text.size() + 2;
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpBuffer, text.data(), text.size() * sizeof(char16_t));
    lpBuffer[text.size()] = u'\r';
    lpBuffer[text.size() + 1] = u'\n';
    lpBuffer[length] = 0;
    return static_cast<DWORD>(length);
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}
