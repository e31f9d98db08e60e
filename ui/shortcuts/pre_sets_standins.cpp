// Thin stand-ins for the quick-set engine's start-up until it is built here:
// a document sheet opens without its quick sets being prepared.
#include "ui/shortcuts/pre_sets.h"

void CPreSets::Initialize(CJXXmlParser*, CJXDMCConfig*, JXPrivateDevMode*, CJXTreeView*) {}
void CPreSets::StoreQuickSetName(JXPrivateDevMode*) {}
