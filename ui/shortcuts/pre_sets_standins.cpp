// Thin stand-ins for the quick-set engine's start-up and pool rebuild until
// they are built here: a document sheet opens without its quick sets being
// prepared, and the pools stay as they are.
#include "ui/shortcuts/pre_sets.h"

void CPreSets::Initialize(CJXXmlParser*, CJXDMCConfig*, JXPrivateDevMode*, CJXTreeView*) {}
void CPreSets::StoreQuickSetName(JXPrivateDevMode*) {}
void CPreSets::RebuildPresetPools(CJXXmlParser*, CJXDMCConfig*) {}
