/*
 * Declares the paired calls that enter and remove one interface's registration.
 */
#pragma once
#include "../com_registration.h"

namespace tovsib04 {
bool Register();
bool Unregister();
}  // namespace tovsib04
