// Stand-in of a serial-number module named by the GPD: answers "SN-" followed
// by the device address it was given, and "E" when told the address is the
// device's web server.
#include <cstring>
#include <string>

extern "C" __attribute__((visibility("default"))) int GetSerialNumber(const char16_t* address, int, int hasEws,
                                                                       char16_t* buffer, int size) {
  if (!address || !buffer || size < 2) return 0;
  std::u16string text = u"SN-" + std::u16string(address) + (hasEws ? u"E" : u"");
  size_t chars = static_cast<size_t>(size) / 2 - 1;
  if (text.size() > chars) text.resize(chars);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return 1;
}
