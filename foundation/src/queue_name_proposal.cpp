/*
 * Proposes a name for a print queue from its driver's name and can rename the queue to it.
 * Construction obtains a printer handle and reads the driver once, splitting its name into model
 * and language. Compose joins these with a product word, and Apply renames through the same handle
 * and keeps the stored queue name in step. Without a readable driver the model stays empty,
 * Compose returns an empty name, and Apply refuses it.
 */
#include "foundation/queue_name_proposal.h"

#include <string>
#include <vector>

#include "foundation/process_markers.h"
#include "platform/text.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kDefaultProductWord = u"ZOR";

// The languages a driver name may end in, longest first where one holds another.
constexpr const char16_t* kLanguages[] = {u"PCL 5", u"PCL 6", u"PCL 3", u"PS", u"XPS"};

// The numbers are positions in the name table behind GetPdlType. Those without a case, such as 0
// and 5, give an empty text, and the proposal then has no language part.
std::u16string LanguageOfPdl(DWORD pdl) {
  switch (pdl) {
    case 1: return u"PCL 5";
    case 2: return u"PCL 6";
    case 3: return u"PS";
    case 4: return u"PCL 3";
    default: return {};
  }
}

std::u16string Trim(std::u16string text) {
  while (!text.empty() && text.back() == u' ') text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  return text.substr(start);
}

// A name counts as taken when a printer can be opened under it.
bool QueueExists(const std::u16string& name) {
  HANDLE other = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &other, nullptr)) return false;
  ClosePrinter(other);
  return true;
}

}  // namespace

QueueNameProposal::QueueNameProposal(const char16_t* queueName) : queueName_(queueName ? queueName : u"") {
  if (!queueName_.empty() && OpenPrinterW(const_cast<LPWSTR>(queueName_.c_str()), &printer_, nullptr)) owned_ = true;
  Read();
}

// A handle passed in stays the caller's: owned_ is not set, so the destructor leaves it open. It
// must stay valid as long as this object uses it.
QueueNameProposal::QueueNameProposal(HANDLE printer, const char16_t* queueName)
    : queueName_(queueName ? queueName : u""), printer_(printer) {
  Read();
}

QueueNameProposal::~QueueNameProposal() {
  if (owned_ && printer_) ClosePrinter(printer_);
}

void QueueNameProposal::Read() {
  if (!printer_) return;
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer_, nullptr, 2, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  std::u16string driver = Trim(info->pName ? info->pName : u"");
  // A driver named for its language keeps the language as the last part.
  for (const char16_t* language : kLanguages) {
    const std::u16string word(language);
    // The size test keeps the index of the preceding character in range, and that character must
    // be a space: "X100 PS" splits into X100 and PS, while "X100PS" stays whole.
    if (driver.size() > word.size() && driver.compare(driver.size() - word.size(), word.size(), word) == 0 &&
        driver[driver.size() - word.size() - 1] == u' ') {
      language_ = word;
      driver = Trim(driver.substr(0, driver.size() - word.size()));
      break;
    }
  }
  if (language_.empty()) {
    DWORD pdl = 0;
    // A new queue has no language in its data yet: its description names it.
    if (GetPdlType(printer_, nullptr, &pdl) || GetDescriptionPdlType(printer_, &pdl)) language_ = LanguageOfPdl(pdl);
  }
  model_ = driver;
}

// Model X100 with language PCL 6 and no product gives "X100 ZOR PCL 6".
std::u16string QueueNameProposal::Compose() const {
  if (model_.empty()) return {};
  std::u16string name = model_ + u" " + (product_.empty() ? std::u16string(kDefaultProductWord) : product_);
  if (!language_.empty()) name += u" " + language_;
  return name;
}

bool QueueNameProposal::Apply(const std::u16string& name) {
  if (!printer_ || name.empty()) return false;
  if (platform::EqualsNoCase(name, queueName_)) return true;
  std::u16string unique = name;
  // Tries the plain name, then "(2)" up to "(99)", and gives up after that.
  for (int n = 2; QueueExists(unique); ++n) {
    if (n > 99) return false;
    const std::string digits = std::to_string(n);
    unique = name + u" (" + std::u16string(digits.begin(), digits.end()) + u")";
    // The queue's own present name would look taken too. A queue already called "X (2)" because X
    // is in use therefore keeps its name instead of moving on to "X (3)".
    if (platform::EqualsNoCase(unique, queueName_)) return true;
  }
  DWORD needed = 0;
  GetPrinterW(printer_, 4, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer_, 4, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
  // Only the pointer is swapped, so unique must stay alive and unchanged until SetPrinterW
  // returns.
  info->pPrinterName = const_cast<LPWSTR>(unique.c_str());
  if (!SetPrinterW(printer_, 4, buffer.data(), 0)) return false;
  queueName_ = unique;
  return true;
}
