// The Job Storage tab object, as far as the UI object creates it.
#pragma once
#include "ui/tabs/tab_page.h"

class CJXDestinationTab : public CJXTabPage {};
