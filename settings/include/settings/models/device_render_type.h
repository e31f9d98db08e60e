// Whether a queue renders in colour: decided from an explicit mode, the PDL
// and its version and the device's model name, with the colour override a
// user or administrator stores per queue.
#pragma once

#include <string>

#include "win32/base.h"

// Render types.
constexpr LONG kRenderMono = 0;
constexpr LONG kRenderColor = 1;
constexpr LONG kRenderUndecided = -1;

class CDeviceRenderTypeHandler {
 public:
  explicit CDeviceRenderTypeHandler(LONG renderType = kRenderUndecided) : renderType_(renderType) {}
  virtual ~CDeviceRenderTypeHandler() = default;

  virtual LONG GetDefaultRenderType();                                                      // 0
  virtual int SetRenderType(LONG renderType);                                               // 1
  virtual LONG ResolveDynamicRenderType(bool* monochrome, std::u16string modelName, int pdlKind,
                                        int dynamicMode);                                   // 2
  virtual LONG ResolveRenderType(int mode, std::u16string modelName, int pdlKind,
                                 std::u16string pdlVersion);                                // 3
  virtual LONG EvaluatePdl(int pdlKind, std::u16string pdlVersion);                         // 4
  virtual LONG EvaluateModelName(std::u16string modelName);                                 // 5
  virtual bool IsColorModelName(std::u16string modelName);                                  // 6
  virtual LONG CombineRenderTypes(LONG pdlVerdict, LONG modelVerdict);                      // 7
  // Without a printer the empty text stays empty.
  virtual bool IsPcl5eVersion(std::u16string pdlVersion);                                   // 8

  LONG renderType() const { return renderType_; }

 protected:
  LONG renderType_;
};

class CDeviceRenderTypeHandlerCore : public CDeviceRenderTypeHandler {
 public:
  CDeviceRenderTypeHandlerCore(LONG renderType, HANDLE printer, LONG dynamicRenderType = 0)
      : CDeviceRenderTypeHandler(renderType), printer_(printer), dynamicRenderType_(dynamicRenderType) {}
  ~CDeviceRenderTypeHandlerCore() override = default;

  bool IsPcl5eVersion(std::u16string pdlVersion) override;

  LONG GetColorOverride();
  // What the user, the administrator or the device stored for the queue (the
  // stores of GetColorOverride, in its order); false when none holds a value.
  bool ReadStoredColor(LONG* value);
  // 1 when the value reached one of the stores, 0 when neither could be written.
  int SetColorOverride(LONG value);
  int ClearColorOverride();
  void ReadDynamicRenderType();

  HANDLE printer() const { return printer_; }
  LONG dynamicRenderType() const { return dynamicRenderType_; }

 private:
  HANDLE printer_;
  LONG dynamicRenderType_;
};

// Whether a queue prints in colour: the one answer the sheets, the render
// plug-in and the published device facts all take. `modelClass` is the
// option of the model description's "DynamicRender" feature ("COLORDEVICE",
// "MONODEVICE", "AUTODEVICE"; empty when the description has none):
//  - a monochrome model never prints colour, whatever was stored;
//  - otherwise a value the user, the administrator or the device stored for
//    the queue decides;
//  - with nothing stored, a colour model prints colour, and so does any
//    model on a queue outside the printer-selection kind (printer data
//    "QuessaPrinter" absent or 0, or no queue at all); on a selection queue
//    a model whose colour follows its device (or that declares no class) is
//    judged by the queue's model name.
bool QueuePrintsColor(HANDLE printer, const std::u16string& modelClass);
// The same for a caller that has no driver core to ask: the class is the
// queue's own "DynamicRender" option, read from its description file.
bool QueuePrintsColor(HANDLE printer);
// That option: the description's default, or what the queue's printer
// features keep; empty when the description has none or cannot be read.
std::u16string QueueModelClass(HANDLE printer);

// GetPrinterDataW's result; `out` receives a zeroed GlobalAlloc buffer of the
// needed size when the first call reported ERROR_MORE_DATA (free with GlobalFree),
// and `size` (when given) the number of bytes read into it.
DWORD GetPrinterDataGlobalAlloc(HANDLE printer, const char16_t* valueName, BYTE** out, DWORD* size = nullptr);
