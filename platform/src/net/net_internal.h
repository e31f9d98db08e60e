// Calls the WinINet names share with the WinHTTP client inside the platform.
#pragma once
#include "win32/net.h"

namespace platform {

// WinHttpSendRequest and WinHttpReceiveResponse in one call, the body read
// from the caller's buffer while the exchange runs (not copied).
BOOL SendRequestBorrowingBody(HINTERNET request, LPCWSTR headers, DWORD headersLength, const void* body,
                              DWORD bodyLength);

// An http request may be redirected on to https as well (an https one still
// never to http).
BOOL AllowRedirectToHttps(HINTERNET request);

}  // namespace platform
