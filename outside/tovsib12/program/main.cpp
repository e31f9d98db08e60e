// The program form of the port-connection service: -RegServer and
// -UnregServer register and unregister it; 0 on success.
#include <cstring>

#include "../registration.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-RegServer") == 0) return tovsib12::Register() ? 0 : 1;
    if (std::strcmp(argv[i], "-UnregServer") == 0) return tovsib12::Unregister() ? 0 : 1;
  }
  return 2;
}
