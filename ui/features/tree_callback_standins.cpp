// Placeholders for the option-tree callbacks until the Advanced and Device
// Settings trees are built: the sheet works, its tree changes nothing.
#include "ui/features/jx_tree_view.h"

LONG APIENTRY CJXTreeView::DocumentPropertyCallback(PCPSUICBPARAM, POEMCUIPPARAM) { return 0; }
LONG APIENTRY CJXTreeView::DevicePropertyCallback(PCPSUICBPARAM, POEMCUIPPARAM) { return 0; }
