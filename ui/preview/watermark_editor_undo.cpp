// The editor's undo: the list as the dialog opened it is what Cancel and the
// close box bring back; OK drops the copies.
#include "watermark_editor_internal.h"

using namespace wmedit;

// ---- undo ----

void CWaterMarkDlg::BackupCurrentWatermark() {
  WatermarkListEntry* e = selectedEntry();
  if (e && !e->added && !e->backedUp) e->backedUp = 1;
}

void CWaterMarkDlg::RevertWatermarkEdits() {
  // The opening copy holds every entry as it was, those deleted since
  // included, so a cancelled deletion never reaches the pool.
  list_ = openingList_;
  deletedNames = openingDeleted_;
  for (WatermarkListEntry& e : list_) e.ClearEditingFields();
  openingList_.clear();
  openingDeleted_.clear();
  selected_ = -1;
}

void CWaterMarkDlg::CommitWatermarkEdits() {
  for (WatermarkListEntry& e : list_) e.ClearEditingFields();
  openingList_.clear();
  openingDeleted_.clear();
}
