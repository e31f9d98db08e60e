#pragma once
#include "../com_registration.h"

namespace tovsib12 {
bool Register();
bool Unregister();
}  // namespace tovsib12
