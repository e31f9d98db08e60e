// Registration of the common controls that live beside the standard ones.
#include "user_internal.h"

namespace platform::user {

void RegisterCommonControls() {
  RegisterTabControl();
  RegisterTooltips();
  RegisterUpDownAndProgress();
  WrapTreeView();
  RegisterListView();
  RegisterComboBoxEx();
}

}  // namespace platform::user
