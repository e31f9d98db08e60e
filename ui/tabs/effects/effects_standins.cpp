// What the Effects page calls of the UI object before the UI object builds
// it. Stand-in until built.
#include "ui/core/jx_print_ui.h"

void CJXPrintUI::SetPersistentFeatureOption(const char16_t* feature, const char16_t* option) {
  if (!feature || !option) return;
  for (auto& [name, value] : persistentOptions)
    if (name == feature) {
      value = option;
      return;
    }
  persistentOptions.emplace_back(feature, option);
}
