// The page preview painter and the watermark editor, as far as the UI object
// embeds and creates them.
#pragma once
#include "ui/core/base/jx_utility.h"

class CJXPagePreview : public CJXUtility {};
class CWaterMarkDlg : public CJXUtility {};
