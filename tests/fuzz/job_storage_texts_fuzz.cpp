// What a person types or pastes into the job-storage page's edits, any
// UTF-16 units (U+0000 among them): the PIN edit's rule keeps four digits
// and the value they spell, and only four digits are a PIN; the name edits'
// rule leaves a name the section can store.
#include <cstdlib>
#include <string>

#include "fuzz_fixture.h"
#include "ui/jobstorage/job_storage_rules.h"

namespace {

bool Digits(const std::u16string& text) {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

LONG Value(const std::u16string& digits) {
  LONG value = 0;
  for (char16_t c : digits) value = value * 10 + (c - u'0');
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Bytes in(data, size);
  static const char16_t* const kEncodings[] = {u"", u"UTF8", u"ISO-8859-1", u"SHIFT-JIS"};
  const std::u16string encoding = kEncodings[in.Byte() % 4];
  const std::u16string previous = in.Wide();
  const std::u16string text = in.Wide();

  // The PIN edit: a text with anything but digits leaves the edit as it was.
  const JobStorageRules::PinChange pin = JobStorageRules::OnPinChange(text, previous);
  const std::u16string& kept = Digits(text) ? text : previous;
  if (pin.text != kept.substr(0, 4)) std::abort();
  if (Digits(pin.text) && !pin.text.empty() ? pin.value != Value(pin.text) : pin.value != -1) std::abort();
  if (JobStorageRules::PinAccepted(text) != (text.size() == 4 && Digits(text))) std::abort();
  if (pin.text.size() == 4 && pin.value >= 0 && JobStorageRules::PinText(pin.value) != pin.text) std::abort();

  // The name edits: what is left on leaving is stored as it is shown, or as
  // the automatic name.
  const std::u16string automatic = u"<Automatic>";
  const JobStorageRules::NameLeave leave = JobStorageRules::OnNameLeave(text, automatic, encoding);
  if (leave.text.empty()) std::abort();
  const std::u16string stored = JobStorageRules::StoredName(leave.text, automatic, encoding);
  if (stored != leave.text && stored != automatic) std::abort();
  if (stored.find(u'\0') != std::u16string::npos) std::abort();
  JobStorageRules::AutomaticUserName(text, encoding, u"USER");
  JobStorageRules::AutomaticJobName(text, encoding);
  return 0;
}
