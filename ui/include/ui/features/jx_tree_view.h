// The feature engine of a UI object: the working settings and the core UI
// helper of the current common-UI call. The engine's features, constraints
// and trees grow here.
#pragma once
#include <cstdint>

#include "foundation/core_ui_helper.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/jx_utility.h"
#include "win32/unidrv_ui.h"

class CJXTreeView : public CJXUtility {
 public:
  CJXTreeView() = default;
  ~CJXTreeView() override = default;

  IJXCoreUIHelper* coreHelper() const { return coreHelper_; }
  void SetCoreHelper(IJXCoreUIHelper* helper) { coreHelper_ = helper; }
  OEMCUIPPARAM* commonUIParam() const { return commonUIParam_; }
  void SetCommonUIParam(OEMCUIPPARAM* param) { commonUIParam_ = param; }
  int32_t dynamicRender() const { return dynamicRender_; }
  void SetDynamicRender(int32_t value) { dynamicRender_ = value; }
  // The working settings the document tabs edit.
  JXPrivateDevMode& workingSettings() { return working_; }

 protected:
  IJXCoreUIHelper* coreHelper_ = nullptr;  // not owned
  OEMCUIPPARAM* commonUIParam_ = nullptr;  // not owned
  int32_t dynamicRender_ = 0;
  JXPrivateDevMode working_;
};
