// The program form of the device identity's registration: -RegServer and
// -UnregServer register and unregister it; 0 on success.
#include <cstring>

#include "../registration.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-RegServer") == 0) return tovsib04::Register() ? 0 : 1;
    if (std::strcmp(argv[i], "-UnregServer") == 0) return tovsib04::Unregister() ? 0 : 1;
  }
  return 2;
}
