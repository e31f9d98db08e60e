// The About tab object of the device and document sheets, as far as the UI
// object creates it.
#pragma once
#include "ui/core/base/jx_utility.h"

class CJXAboutTab : public CJXUtility {};
