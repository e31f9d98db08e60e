// The queue of the rule-source tests: the driver with rules.gpd and its
// helper XML rules.xml, a document sheet over the GPD's features with a
// public DEVMODE and a private devmode, the engine bound to it and the
// helper XML loaded into the rule engine.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine_fixture.h"
#include "foundation/driver_files.h"
#include "ui/features/jx_xml_parser.h"

namespace rulestest {

// Matches whole keywords with exact case. A keyword not listed, such as "papersize", gives 0.
inline BYTE RuleIds(const std::string& keyword) {
  if (keyword == "PaperSize") return 9;
  if (keyword == "InputBin") return 4;
  if (keyword == "MediaType") return 12;
  if (keyword == "Resolution") return 5;
  if (keyword == "Duplex") return 7;
  return 0;
}

inline const char16_t kDriver[] = u"TOV Rules Driver";

// What xmllint answers for an XPath count over a fixture file; -1 when it
// could not run.
inline long XmllintCount(const std::string& file, const std::string& xpath) {
  // The shell gets the expression inside single quotes, so a string literal in the XPath has to
  // use double quotes, as in //a[@n="x"].
  const std::string command = "xmllint --xpath 'count(" + xpath + ")' '" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  // The buffer starts zeroed and the read stops one byte short of its end, so strtol finds a
  // terminator.
  char buffer[64] = {};
  const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  const int status = pclose(pipe);
  // A failing exit status or empty output gives -1, which keeps a failure apart from a true count
  // of 0.
  if (status != 0 || got == 0) return -1;
  return std::strtol(buffer, nullptr, 10);
}

// The sheet's param block ties the fixture together: it carries the printer handle and pointers to
// both devmodes, and helper and engine receive its address. Changes a test makes to devmode_,
// private_ or the sheet are therefore made to the data the engine was bound to.
class RulesTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, "rules.gpd", {"rules.xml", "rules_foreign.xml"});
    package.dependentFiles.push_back(u"rules.xml");
    return tovtest::QueueSetup().Package(package).Queue(u"Rules");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // A fresh PDL choice per test: printer data decides before the sheet.
    if (postScript_) SetPrinterDword(u"JXPDLType", 3);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("rules.gpd"), RuleIds);
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmColor = DMCOLOR_COLOR;
    devmode_.dmDuplex = DMDUP_SIMPLEX;
    // Uses the same 3 that goes into JXPDLType for PostScript, so the private devmode and the
    // printer data agree.
    private_.View().SetU32(JXOffset::PdlType, postScript_ ? 3 : 2);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Rules");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    sheet_->param.hOEMHeap = GetProcessHeap();
    // The helper is given the address of param inside sheet_, so the sheet has to exist first and
    // outlive it.
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    char16_t* path = nullptr;
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"rules.xml") && path);
    // The path is copied before its array is released with delete[]. The load below reads the
    // copy, so a failing ASSERT there leaves nothing to free.
    xmlPath_ = path;
    delete[] path;
    ASSERT_TRUE(parser_.Load(xmlPath_.c_str()));
    parser_.loaded = 1;
    engine_->SetXmlParser(&parser_);
  }
  // Goes in the reverse order of SetUp: the engine holds a pointer to the helper, and the helper
  // one into the sheet.
  void TearDown() override {
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }

  void SetPrinterDword(const char16_t* name, DWORD value) {
    // A failing ASSERT returns only from this helper, and the calling test runs on.
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  void SetBidi(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_DWORD,
                                reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  // The option keyword the sheet's item of the feature shows.
  std::u16string Current(const char* feature) {
    char16_t* option = nullptr;
    std::u16string out;
    // A failed call and a null option both leave the result empty, so a test sees an empty string
    // rather than an error.
    if (helper_->GetOption(platform::FromAnsi(feature).c_str(), &option, -1, 0) == kCoreOk && option) out = option;
    delete[] reinterpret_cast<BYTE*>(option);
    return out;
  }
  OPTITEM* Item(const char* feature) { return sheet_->Item(feature); }
  BYTE OptionFlags(const char* feature, size_t index) { return sheet_->Option(feature, index).Flags; }
  std::vector<BYTE> Data(const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, nullptr, name, type);
  }

  // Has to be set before SetUp runs, which reads it twice: for the printer data and for the
  // private devmode.
  bool postScript_ = false;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  CJXXmlParser parser_;
  std::u16string xmlPath_;
};

class PostScriptRulesTest : public RulesTest {
 protected:
  // googletest constructs the fixture before it calls SetUp, so the flag is in place in time.
  PostScriptRulesTest() { postScript_ = true; }
};

}  // namespace rulestest
