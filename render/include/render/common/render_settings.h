// The render plug-in's one question about the queue's configuration (which
// option of a GPD feature is selected for this job) and the small command
// language of the helper XML file: literal text, hexadecimal bytes,
// references to other entries and integer expressions over the render
// core's standard variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/unidrv.h"

// What the lookups ask of the render core for one job: its driver
// interface's DrvGetDriverSetting and DrvGetStandardVariable.
class RenderSettingsSource {
 public:
  virtual ~RenderSettingsSource() = default;
  // The selected option keyword of a feature as narrow text in `output`
  // (`size` bytes); an empty text when there is none.
  virtual HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed,
                                      DWORD* options) = 0;
  virtual HRESULT DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) = 0;
  // Called before each setting is read: the render core reads the stored
  // form of the private settings, so an expanded block is packed back first.
  virtual void PackPrivateSettings() {}
};

// The look-ups of the queue's helper XML file that command expansion uses.
class HelperXmlCommands {
 public:
  virtual ~HelperXmlCommands() = default;
  // The text of the command entry with this decimal id; false when missing.
  virtual bool FindCommand(const std::u16string& id, std::u16string* text) = 0;
  // The text of the option whose value attribute matches the name, ignoring
  // case; false when missing.
  virtual bool FindOption(const std::u16string& name, std::u16string* text) = 0;
  // Whether "Color Options" has an entry of this name.
  virtual bool HasColorOption(const std::u16string& name) = 0;
};

// Sizes of the lookup's texts, terminator included.
inline constexpr int kSettingOptionChars = 256;  // option keyword, wide
inline constexpr int kSettingNarrowBytes = 255;  // the caller's narrow work buffer

// 1 with the selected option's keyword in `option` (at most 255 characters,
// kSettingOptionChars units) and its ANSI form in `narrow`
// (kSettingNarrowBytes bytes); -1 when there is none, the keyword is empty,
// there is no source, or the feature name does not fit.
int GetDriverSettingOption(RenderSettingsSource* source, const char16_t* feature, char16_t* option, char* narrow);

// True when the helper XML has a "Color Options" entry for the device's
// model text (neither empty nor a single blank).
bool IsColorOptionsDestination(const std::u16string& modelName, HelperXmlCommands* xml);

// Standard variable ids of the render core.
inline constexpr DWORD kStandardVariableCopies = 3;
inline constexpr DWORD kStandardVariablePhysPaperLength = 15;
inline constexpr DWORD kStandardVariablePhysPaperWidth = 16;
inline constexpr DWORD kStandardVariableTextYRes = 25;
inline constexpr DWORD kStandardVariableTextXRes = 26;

// The value of a standard variable by id; 0 when it cannot be read.
int32_t ReadStandardVariable(RenderSettingsSource* source, DWORD id);
// "TextXRes", "TextYRes", "NumOfCopies", "PhysPaperWidth" or
// "PhysPaperLength" (case-sensitive); any other name is 0.
int32_t GetNamedStandardVariable(RenderSettingsSource* source, const std::string& name);
// 0-9, A-F, a-f; any other character counts 0.
int HexDigitValue(char c);
// Computes a postfix token list ("2", "3", "+"); an empty list gives 1 and
// a division by zero gives 0.
int32_t EvaluatePostfix(const std::vector<std::string>& tokens);

// The render side's helper for command expansion (kept per PDEV or built on
// the stack); it holds only the expression evaluator's operator-stack depth.
class CJXRenderCommon {
 public:
  static constexpr int kOperatorStackSize = 40;
  static constexpr int kMaxNameLength = 39;
  // References between helper-XML options nest at most this deep, so a
  // cycle ends.
  static constexpr int kMaxReferenceDepth = 16;

  virtual ~CJXRenderCommon() = default;

  // Expands the helper-XML command entry of the decimal id into narrow text
  // ("$" stands for a zero byte, which the dispatcher replaces). False, with
  // `out` empty, when there is no helper file or no such entry.
  bool ExpandXmlCommand(RenderSettingsSource* source, HelperXmlCommands* xml, const std::u16string& id,
                        std::string* out);
  // Expands a command text into `output`, which holds at most `*capacity`
  // bytes; a reference longer than the capacity raises it.
  void ExpandCommandText(RenderSettingsSource* source, HelperXmlCommands* xml, const std::string& input,
                         std::string* output, size_t* capacity);
  // Evaluates one "%" token (output type, then an infix expression) and
  // appends its result.
  void EvaluateExpression(RenderSettingsSource* source, const std::string& token, std::string* output,
                          size_t capacity);

  int operatorDepth() const { return depth_; }

 private:
  // Takes the next token from `rest`, expands it into `output` and returns
  // what follows it.
  std::string ExpandToken(RenderSettingsSource* source, HelperXmlCommands* xml, const std::string& rest,
                          std::string* output, size_t* capacity, int referenceDepth);
  void ExpandText(RenderSettingsSource* source, HelperXmlCommands* xml, const std::string& input,
                  std::string* output, size_t* capacity, int referenceDepth);
  void PushOperator(char op);
  // The character 0 when the stack is empty.
  char PopOperator();

  char stack_[kOperatorStackSize] = {};
  int depth_ = 0;
};

// Whether the job's queue prints in colour, by the rule the sheets follow
// too: the model's "DynamicRender" class read through the core, then what a
// device or the user stored for the queue, then the model's name.
bool IsColorQueue(PDEVOBJ pdevobj);

// Reads a GPD option of the job through the core; empty when unreadable.
bool ReadDriverOption(PDEVOBJ pdevobj, const char* feature, std::string* value);
