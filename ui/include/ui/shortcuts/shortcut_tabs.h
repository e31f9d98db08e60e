// The quick sets of a UI object and the Printing Shortcuts tabs (standard and
// simplified), as far as the UI object creates and holds them.
#pragma once
#include "ui/features/jx_tree_view.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/simplified_tab.h"
#include "ui/shortcuts/standard_tab.h"
#include "ui/tabs/tab_page.h"
