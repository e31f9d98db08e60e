// Marks of the per-user policy store of a queue.
#pragma once
#include <string>

#include "win32/base.h"

namespace hub::binding {
// "PolicyPreProcessed" is 1.
bool PolicyPreProcessed(const std::u16string& printerName);
void ClearPolicyPreProcessed(const std::u16string& printerName);
// "QuesUpdatePolicy" = 1.
void MarkPolicyUpdate(const std::u16string& printerName);
}  // namespace hub::binding
