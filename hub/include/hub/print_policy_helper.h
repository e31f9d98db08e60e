// The managed-policy helper of a queue named by the caller: the queue is
// opened with full access, or for use when full access is denied, only long
// enough to bind the helper to it.
#pragma once
#include <memory>
#include <string>

class PrintPolicyHelper;

namespace QPrint {

// Null when the queue cannot be opened.
std::unique_ptr<PrintPolicyHelper> OpenPrintPolicyHelper(const std::u16string& printerName);

}  // namespace QPrint
