// A module that only carries the page dialogs' resources for the tests.
#include "win32/base.h"
