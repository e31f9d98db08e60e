// The finishing side of a run: the product class, the finishers, partner
// units and paper-handling devices and their output bins. Their device rules
// come with the finishing configuration; until then a run keeps the GPD's
// product class and leaves the finishing options and their cached answers as
// they are.
#include "ui/autoconfig/cbidi.h"

int32_t CBIDI::DetectProductClass() { return GetProductClass(); }
void CBIDI::UpdateStandardAccessories() {}
void CBIDI::UpdateCanonFinishers(int) {}
void CBIDI::UpdateShFinishers(int) {}
void CBIDI::UpdatePaperHandlingDevices(int) {}
void CBIDI::UpdatePaperHandlingDeviceOptions(int) {}
int CBIDI::RefreshPaperHandlingOptionCounts() { return 0; }
void CBIDI::ResetOutputBinNames() {}
void CBIDI::UpdateVksOutputBin() {}
void CBIDI::UpdateVksStaplingUnit() {}
void CBIDI::UpdateVksPunchUnit() {}
void CBIDI::UpdateVksFoldUnits() {}
void CBIDI::UpdateVksBookletMaker() {}
