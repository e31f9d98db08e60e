// Stand-in until built: the watermark list's start-up merge belongs to the
// watermark editor. Until it builds it nothing is merged.
#include "ui/preview/watermark_dlg.h"

bool CWaterMarkDlg::BuildWatermarkList(IJXCoreUIHelper*, int32_t, CJXDMCConfig*) { return false; }
