// The watermark editor as the Effects page embeds it: the watermark list
// (read from the queue's watermark pool, else the built-in watermarks), the
// "none" text, the angle given to diagonal watermarks, and the editor dialog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/base/jx_utility.h"

class IJXCoreUIHelper;
class CJXDMCConfig;
struct PageContext;

inline constexpr int IDD_DLG_WATER_MARK = 108;
inline constexpr int IDD_DLG_WATER_MARK_RTL = 152;

struct WatermarkListEntry {
  static constexpr uint32_t kNotOffered = 0x40000, kShared = 0x10000;
  std::u16string name, text, fontName;
  int32_t angle = 52, fontSize = 80, angleKind = 0, shade = 1, style = 0, color = 0, stringId = 0;
  int32_t dateFormat = 0, timeFormat = 0;
  std::u16string imagePath;
  int32_t imageFlags[2] = {};
  std::u16string imageName;
  int32_t imageValues[6] = {};
  uint32_t flags = 0;
};

class CWaterMarkDlg : public CJXUtility {
 public:
  CWaterMarkDlg() = default;
  ~CWaterMarkDlg() override = default;

  std::vector<WatermarkListEntry>& list() { return list_; }
  std::u16string noneText = u" [none]";
  int32_t diagonalAngle = 52;
  int32_t changed = 0;
  int32_t chosenGone = 0;
  PageContext* context = nullptr;  // handed over by the page, not owned
  void* heapBlock = nullptr;       // not owned
  std::vector<std::u16string> untitledNames;

  // Exact, case-sensitive.
  WatermarkListEntry* FindWatermark(const std::u16string& name);
  bool FindWatermarkIndex(const std::u16string& name, int32_t* index);
  // FALSE when the queue has no pool.
  BOOL LoadWatermarkPool(IJXCoreUIHelper* core, int32_t flag);
  void BuildBuiltInWatermarks();
  void SaveWatermarkPool(IJXCoreUIHelper* core);
  void EnsureNoneEntry();
  void InitUntitledNames();
  // The built-ins, the queue's pool and the administrator's watermarks
  // merged into the list and the pool saved; false (nothing done) with the
  // skip flag or without a settings block.
  bool BuildWatermarkList(IJXCoreUIHelper* core, int32_t skip, CJXDMCConfig* configuration);
  // The editor dialog; 1 when the user pressed OK.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::u16string Text(int id, const char16_t* fallback);
  std::vector<WatermarkListEntry> list_;
};

// Deletes the queue's watermarks of the older printer-data form.
void RemoveLegacyWatermarkData(IJXCoreUIHelper* core);
