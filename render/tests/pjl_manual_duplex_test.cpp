#include <gtest/gtest.h>

#include <string>

#include "render/job/manual_duplex.h"

namespace {

ManualDuplexDialogInput Shown() {
  ManualDuplexDialogInput in;
  in.manualDuplexOn = true;
  in.showDialog = true;
  in.dataType = u"NT EMF 1.008";
  in.jobMachine = u"\\\\PC7";
  in.localComputer = u"pc7";
  in.sessionName = u"Console";
  return in;
}

TEST(PjlManualDuplexDialog, Decisions) {
  struct Case {
    const char* what;
    void (*change)(ManualDuplexDialogInput&);
    bool show, clear, store;
    std::u16string parameters;
  } cases[] = {
      {"local job", [](ManualDuplexDialogInput&) {}, true, true, false, u""},
      {"another computer", [](ManualDuplexDialogInput& i) { i.jobMachine = u"\\\\PC8"; }, false, true, false, u""},
      {"ICA session", [](ManualDuplexDialogInput& i) { i.sessionName = u"ICA-tcp#3"; }, false, true, false, u""},
      {"already shown remotely", [](ManualDuplexDialogInput& i) { i.parameters = u"/d= MDDisplayed/x=1"; }, false,
       true, true, u"/x=1"},
      {"marker alone", [](ManualDuplexDialogInput& i) { i.parameters = u"/d= MDDisplayed"; }, false, true, true, u""},
      {"RAW job", [](ManualDuplexDialogInput& i) { i.dataType = u"RAW [FF appended]"; }, false, false, false, u""},
      {"TEXT job", [](ManualDuplexDialogInput& i) { i.dataType = u"TEXT"; }, false, false, false, u""},
      {"wrong size", [](ManualDuplexDialogInput& i) { i.inputSize = 60; }, false, false, false, u""},
      {"manual duplex off", [](ManualDuplexDialogInput& i) { i.manualDuplexOn = false; }, false, false, false, u""},
      {"not asked", [](ManualDuplexDialogInput& i) { i.showDialog = false; }, false, false, false, u""},
      {"modal before the pass ends", [](ManualDuplexDialogInput& i) { i.modal = true; }, false, false, false, u""},
      {"modal at the pass end", [](ManualDuplexDialogInput& i) {
         i.modal = true;
         i.endOfPass = true;
       },
       true, true, false, u""},
      {"no job record", [](ManualDuplexDialogInput& i) {
         i.haveJob = false;
         i.jobMachine = u"\\\\PC8";
       },
       true, true, false, u""},
  };
  for (const auto& c : cases) {
    ManualDuplexDialogInput in = Shown();
    c.change(in);
    ManualDuplexDialogDecision d = DecideManualDuplexDialog(in);
    EXPECT_EQ(d.show, c.show) << c.what;
    EXPECT_EQ(d.clearShowFlag, c.clear) << c.what;
    EXPECT_EQ(d.storeParameters, c.store) << c.what;
    if (c.store) {
      EXPECT_EQ(d.parameters, c.parameters) << c.what;
    }
  }
  EXPECT_EQ(MarkManualDuplexDisplayed(u""), u"/d= MDDisplayed");
  EXPECT_EQ(MarkManualDuplexDisplayed(u"/x=1"), u"/d= MDDisplayed /x=1");  // items are separated by a blank
}

TEST(PjlManualDuplexDialog, XmlItems) {
  ManualDuplexXmlSettings s;
  ApplyManualDuplexXmlItem(u"jxmapmanualfeedtotray1", u"true", s);
  ApplyManualDuplexXmlItem(u"JXManualDuplexPageOrder", u"EvenPagesFirst", s);
  ApplyManualDuplexXmlItem(u"JXManualDuplexDialogModel", u"Modal", s);
  FinishManualDuplexXmlSettings(false, s);
  EXPECT_EQ(s.mapManualFeedToTray1, 1u);
  EXPECT_EQ(s.order, 1u);
  EXPECT_EQ(s.modal, 1u);
  EXPECT_EQ(s.rotate, 1u);

  ManualDuplexXmlSettings t;
  ApplyManualDuplexXmlItem(u"JXManualDuplexPageOrder", u"OddPagesFirst", t);
  FinishManualDuplexXmlSettings(true, t);
  EXPECT_EQ(t.order, 0u);
  EXPECT_EQ(t.rotate, 0u);

  ManualDuplexXmlSettings u;
  ApplyManualDuplexXmlItem(u"JXManualDuplexPageRotate", u"DeviceRotate", u);
  FinishManualDuplexXmlSettings(false, u);
  EXPECT_EQ(u.rotate, 0u);
}

}  // namespace
