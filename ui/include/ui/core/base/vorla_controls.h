// The button and list-box wrappers live in the common library, which the
// page dialogs link too.
#pragma once
#include "foundation/vorla_controls.h"
