// The smart-card certificate check of an encrypted job: the user's card
// certificate and its key material through the smart-card certificate
// module, or the reason its chain is not trusted.
#pragma once
#include "foundation/jx_common.h"
#include "win32/base.h"
#include "win32/modules.h"

class CSmartCard : public CJXCommon {
 public:
  explicit CSmartCard(HMODULE module) : module_(module) {}
  ~CSmartCard() override = default;

  // 0 with a new key-material buffer (delete[]) and its size; E_FAIL
  // otherwise. A chain failure sets `chainFailure` and, when a status code
  // has a message, a new reason text (delete[]).
  HRESULT GetCertificate(DWORD* size, BYTE** material, char16_t** reason, int* chainFailure, int* second);

  // The message of a chain status code, or null.
  static const char16_t* ChainStatusText(DWORD code);

 private:
  HMODULE module_ = nullptr;
};
