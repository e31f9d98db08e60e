// Stand-ins until built: the watermark list's start-up merge and the removal
// of the older watermark store belong to the watermark editor. Until it
// builds them nothing is merged and nothing is deleted.
#include "ui/preview/watermark_dlg.h"

bool CWaterMarkDlg::BuildWatermarkList(IJXCoreUIHelper*, int32_t, CJXDMCConfig*) { return false; }
void RemoveLegacyWatermarkData(IJXCoreUIHelper*) {}
