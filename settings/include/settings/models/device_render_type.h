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

// GetPrinterDataW's result; `out` receives a zeroed GlobalAlloc buffer of the
// needed size when the first call reported ERROR_MORE_DATA (free with GlobalFree),
// and `size` (when given) the number of bytes read into it.
DWORD GetPrinterDataGlobalAlloc(HANDLE printer, const char16_t* valueName, BYTE** out, DWORD* size = nullptr);
