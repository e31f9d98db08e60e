// Placeholder for the Device Settings tree's callback until that tree is
// built: the sheet works, its tree changes nothing.
#include "ui/features/jx_tree_view.h"

LONG APIENTRY CJXTreeView::DevicePropertyCallback(PCPSUICBPARAM, POEMCUIPPARAM) { return 0; }
