// The feature framework: dispatch by message, observers in UTF-16 order,
// E_ABORT passed through, the observers' answer returned, controls and
// diagnostics; the managers' creation order and wiring per PDL type, with
// test features in place of the concrete ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core_sheet_fixture.h"
#include "foundation/html_help.h"
#include "ui/features/feature.h"
#include "ui/features/color_features.h"
#include "ui/features/feature_manager.h"

namespace {

using enginetest::CoreSheetTest;
using enginetest::Page;

// A feature that records its handlers and its updates, answering what the
// test sets.
class ProbeFeature : public PropertyPageFeature {
 public:
  // The log may be shared by several probes, which is how a test sees the order of their updates;
  // without one, updates are not recorded.
  explicit ProbeFeature(std::u16string name, std::vector<std::string>* log = nullptr)
      : name_(std::move(name)), log_(log) {}
  const char16_t* GetName() override { return name_.c_str(); }
  uint32_t GetUIMode() override { return 1; }
  int32_t GetHelpID() override { return helpId; }
  HRESULT Update(NOTIFICATION* n) override {
    if (log_) log_->push_back("update " + platform::ToUtf8(name_));
    // Remembers who sent the notification, so a test can check that observers see the subject and
    // not themselves.
    lastSender = n ? n->sender : nullptr;
    return updateAnswer;
  }
  HRESULT OnInitialization(NOTIFICATION*) override { return Handled("init"); }
  HRESULT OnReinitialize(NOTIFICATION*) override { return Handled("reinit"); }
  HRESULT OnApplyNow(NOTIFICATION*) override { return Handled("apply"); }
  HRESULT OnSetActive(NOTIFICATION*) override { return Handled("active"); }
  HRESULT OnLoadSettings(NOTIFICATION*) override { return Handled("load"); }
  HRESULT OnButtonClicked(NOTIFICATION*) override { return Handled("clicked"); }
  HRESULT OnSelChange(NOTIFICATION*) override { return Handled("selchange"); }
  // With the switch off, the call goes on to the real page feature, so the same probe can test the
  // dispatch or the base handler. OnCommand does the same.
  HRESULT OnHelp(NOTIFICATION* n) override { return probeHelp ? Handled("help") : PropertyPageFeature::OnHelp(n); }
  HRESULT OnCommand(NOTIFICATION* n) override {
    return probeCommand ? Handled("command") : PropertyPageFeature::OnCommand(n);
  }

  // Every recorded handler returns this one answer, while updateAnswer is what Update returns;
  // keeping them apart lets a test fail one side only.
  HRESULT handlerAnswer = 0;
  HRESULT updateAnswer = 0;
  int32_t helpId = 0;
  bool probeHelp = true, probeCommand = true;
  Feature* lastSender = nullptr;
  std::vector<std::string> handled;

 private:
  // The name is recorded before the answer is given, so a handler that fails or cancels still
  // shows up in the list.
  HRESULT Handled(const char* what) {
    handled.push_back(what);
    return handlerAnswer;
  }
  // GetName hands out a pointer into this string, so the name must not change while the feature is
  // attached anywhere.
  std::u16string name_;
  // Not owned; the log has to outlive the probe.
  std::vector<std::string>* log_;
};

TEST(FeatureDispatch, EachMessageReachesItsHandler) {
  // Message 78 is the one that needs a second look, since its wParam picks the handler: -202
  // applies, -200 activates and -201 reaches none. The other rows depend on the message alone.
  struct {
    uint32_t message;
    int32_t wParam;
    const char* handler;  // null: none
  } cases[] = {
      {6, 0, "apply"},      {78, -202, "apply"},   {78, -200, "active"}, {78, -201, nullptr}, {83, 0, "help"},
      {97, 0, "reinit"},    {98, 0, "init"},       {99, 0, "init"},      {100, 0, "load"},    {123, 0, "help"},
      {272, 0, "init"},     {273, 0, "command"},   {5, 0, nullptr},
  };
  for (const auto& c : cases) {
    // A new probe for each row keeps the handler list at one entry at most.
    ProbeFeature f(u"Probe");
    // A failure code that must not come back: the dispatch reports the observers' answer, and
    // there are none here.
    f.handlerAnswer = E_FAIL;
    NOTIFICATION n;
    n.message = c.message;
    n.wParam = c.wParam;
    // With no observers the dispatch answers 0 whatever the handler said.
    EXPECT_EQ(f.HandleNotification(&n), 0) << c.message;
    if (c.handler) {
      // Stops here when the count is wrong, because the next line reads the first entry.
      ASSERT_EQ(f.handled.size(), 1u) << c.message;
      EXPECT_EQ(f.handled[0], c.handler) << c.message;
    } else {
      EXPECT_TRUE(f.handled.empty()) << c.message;
    }
    // The sender is filled in even for a message without a handler, since observers are told about
    // those too.
    EXPECT_EQ(n.sender, &f);
  }
  ProbeFeature f(u"Probe");
  EXPECT_EQ(f.HandleNotification(nullptr), E_INVALIDARG);
}

TEST(FeatureDispatch, ObserversRunInUtf16OrderAndTheirAnswerIsReturned) {
  std::vector<std::string> log;
  ProbeFeature subject(u"Subject");
  // Observers are compared by code unit, so B (0x42) comes before a (0x61), b (0x62) and the
  // accented letter (0xE9), whatever order they are attached in.
  ProbeFeature b(u"b", &log), upperB(u"B", &log), a(u"a", &log), accented(u"\u00e9", &log), first(u"a", &log);
  // Five are attached but two share the name "a"; the last one attached takes the place of the
  // first, which leaves four.
  for (ProbeFeature* o : {&b, &upperB, &first, &accented, &a}) ASSERT_EQ(subject.Attach(o), 0);
  EXPECT_EQ(subject.Attach(nullptr), E_INVALIDARG);
  // The probe "a" answers first with an error, then "b" with 5, then the accented one with 0. A
  // later non-zero answer replaces an earlier one and a zero does not, so the result is 5.
  a.updateAnswer = E_NOTIMPL;
  b.updateAnswer = 5;
  NOTIFICATION n;
  n.message = 273;
  EXPECT_EQ(subject.HandleNotification(&n), 5) << "the last observer that answered non-zero";
  // The last entry is the accented letter in UTF-8, as ToUtf8 writes it to the log.
  EXPECT_EQ(log, (std::vector<std::string>{"update B", "update a", "update b", "update \xc3\xa9"}))
      << "the second 'a' replaced the first";
  EXPECT_EQ(a.lastSender, &subject);
  // The address shows which of the two stayed attached; the name alone would not.
  EXPECT_EQ(subject.Find(u"a"), &a);
  EXPECT_EQ(subject.Find(u""), nullptr);
  EXPECT_EQ(subject.Find(u"zz"), nullptr);
}

TEST(FeatureDispatch, ACancelledHandlerStopsTheObservers) {
  std::vector<std::string> log;
  ProbeFeature subject(u"JXPageOrder"), observer(u"Other", &log);
  subject.Attach(&observer);
  // E_ABORT is the one handler answer that ends the dispatch: it is returned as it is and no
  // observer is called.
  subject.handlerAnswer = E_ABORT;
  NOTIFICATION n;
  n.message = 273;
  EXPECT_EQ(subject.HandleNotification(&n), E_ABORT);
  EXPECT_TRUE(log.empty());
  subject.handlerAnswer = E_FAIL;
  EXPECT_EQ(subject.HandleNotification(&n), 0) << "a failed handler still lets the observers answer";
  EXPECT_EQ(log.size(), 1u);
  // A page notification that is no handler's still reaches the observers.
  n.message = 78;
  n.wParam = -201;
  EXPECT_EQ(subject.HandleNotification(&n), 0);
  EXPECT_EQ(log.size(), 2u);
}

TEST(FeatureDispatch, AttachingPartsAndTheirDiagnostics) {
  ProbeFeature f(u"Probe");
  // A missing control is an error and leaves a diagnostic text; a missing model or help context is
  // answered with 1, which is not a failure code.
  EXPECT_EQ(f.AttachFeatureControl(nullptr), E_INVALIDARG);
  EXPECT_EQ(LastFeatureDiagnostic(), "Feature::AttachFeatureControl - oControl is NULL.");
  EXPECT_EQ(f.AttachFeatureModel(nullptr), 1);
  EXPECT_EQ(f.SetHelpContext(nullptr), 1);
  // The feature takes ownership of the control, so the test does not delete it.
  EXPECT_EQ(f.AttachFeatureControl(new TreeviewFeatureControl()), 0);
  // The topic is the help id in decimal with ".html" after it.
  EXPECT_EQ(f.GetHelpTopic(15822), u"15822.html");
}

// Adds a real window to the sheet fixture. The page is made once the sheet is ready and closed
// before the sheet is torn down.
class FeatureOnSheet : public CoreSheetTest {
 protected:
  void SetUp() override {
    CoreSheetTest::SetUp();
    page_.emplace();
  }
  void TearDown() override {
    page_.reset();
    CoreSheetTest::TearDown();
  }
  // Fills in only the engine and the message; a test for a single control has to add its window
  // and id.
  NOTIFICATION Note(uint32_t message) {
    NOTIFICATION n;
    n.treeView = engine_.get();
    n.message = message;
    return n;
  }
  // Optional, so the window is created in SetUp and not already when the fixture object is
  // constructed.
  std::optional<Page> page_;
};

TEST_F(FeatureOnSheet, TreeFeaturesSelectThroughTheCoreHelper) {
  OnSheet([&] {
    ProbeFeature f(u"RGBColor");
    EXPECT_EQ(f.getFeature(nullptr), 0);
    EXPECT_EQ(LastFeatureDiagnostic(), "TreeviewFeature::getFeature - bad arguments");
    EXPECT_EQ(f.getFeature(engine_.get()), 1);
    // Finding the feature also binds it to the sheet's own item and not to a copy, so later
    // selections show on the sheet.
    EXPECT_EQ(f.treeItem(), sheet_->Item("RGBColor"));
    ProbeFeature missing(u"NoSuchFeature");
    EXPECT_EQ(missing.getFeature(engine_.get()), 0);
    EXPECT_EQ(LastFeatureDiagnostic(), "Could not find the feature");

    // The qualified name calls the tree part directly and leaves out the page feature's override,
    // since this probe has no control.
    EXPECT_EQ(f.TreeviewFeature::updateFeature(engine_.get(), u"Photo"), 0);
    EXPECT_EQ(sheet_->Item("RGBColor")->Sel, 2);
    // A negative index is refused before the item is touched, which is why the selection checked
    // below is still 2.
    EXPECT_EQ(f.TreeviewFeature::updateFeatureByIndex(engine_.get(), -1), E_FAIL);
    EXPECT_EQ(LastFeatureDiagnostic(),
              "TreeviewFeature::updateFeature - invalid option_index... value is less than zero.");
    EXPECT_EQ(sheet_->Item("RGBColor")->Sel, 2) << "untouched";
    // An empty option and an unknown one are both failures, though the feature itself exists.
    EXPECT_EQ(f.TreeviewFeature::updateFeature(engine_.get(), u""), E_FAIL);
    EXPECT_EQ(f.TreeviewFeature::updateFeature(engine_.get(), u"NoSuchOption"), E_FAIL);
  });
}

TEST_F(FeatureOnSheet, APageFeatureMirrorsTheTreeIntoItsCombo) {
  OnSheet([&] {
    ProbeFeature f(u"RGBColor");
    // The entries stand in the same order as the options of RGBColor, because the option's index
    // is used for the combo as well.
    HWND combo = page_->Combo({u"Default (sRGB)", u"Vivid", u"Photo"});
    f.AttachFeatureControl(new ComboBoxFeatureControl(combo, page_->hwnd(), GetDlgCtrlID(combo)));
    // Called without qualification, so the page feature's version runs: it moves the tree and then
    // the attached combo, here to the second entry.
    EXPECT_EQ(f.updateFeatureByIndex(engine_.get(), 1), 0);
    EXPECT_EQ(Page::Selected(combo), 1);
    EXPECT_EQ(f.updateFeature(engine_.get(), u"Photo"), 0);
    EXPECT_EQ(Page::Selected(combo), 2);
  });
}

TEST_F(FeatureOnSheet, CommandsOfAnotherControlAreNotThisFeatures) {
  OnSheet([&] {
    ProbeFeature f(u"RGBColor");
    // Sends the commands to the real OnCommand, which is the code under test; the probe still
    // records the handlers that it calls.
    f.probeCommand = false;
    HWND mine = page_->Combo(), other = page_->Combo();
    f.AttachFeatureControl(new ComboBoxFeatureControl(mine, page_->hwnd(), GetDlgCtrlID(mine)));
    NOTIFICATION n = Note(273);
    // Note leaves the control's window and id unset, and a command that names no control is
    // rejected as invalid.
    EXPECT_EQ(f.OnCommand(&n), E_INVALIDARG);
    EXPECT_EQ(LastFeatureDiagnostic(),
              "PropertyPageFeature::OnCommand - notification struct contained invalid information.");
    n.controlWindow = other;
    n.controlId = GetDlgCtrlID(other);
    // A complete command from a different control is not an error but simply unhandled, so another
    // feature can take it.
    EXPECT_EQ(f.OnCommand(&n), E_NOTIMPL);
    n.controlWindow = mine;
    n.controlId = GetDlgCtrlID(mine);
    // The notification code is in the high word of wParam: 1 shifted by 16 is 65536, and the
    // handler reads back 1.
    n.wParam = static_cast<int32_t>(1u << 16);  // CBN_SELCHANGE
    EXPECT_EQ(f.OnCommand(&n), 0);
    n.wParam = 0;  // BN_CLICKED
    EXPECT_EQ(f.OnCommand(&n), 0);
    // A code that is neither a selection change nor a click is left unhandled, even from the
    // feature's own control.
    n.wParam = static_cast<int32_t>(9u << 16);
    EXPECT_EQ(f.OnCommand(&n), E_NOTIMPL);
    // Five commands were sent and two reached a handler, in this order.
    EXPECT_EQ(f.handled, (std::vector<std::string>{"selchange", "clicked"}));
  });
}

class HelpRecorder : public HtmlHelpViewer {
 public:
  // Records the request instead of opening a window, and never returns null, so the caller takes
  // the help as shown. A request without a file is kept as an empty text.
  HWND HtmlHelp(HWND caller, const char16_t* file, UINT, DWORD_PTR) override {
    requests.push_back(platform::ToUtf8(file ? file : u""));
    return caller ? caller : reinterpret_cast<HWND>(1);
  }
  void AddExtendedStyle(HWND, DWORD) override {}
  std::vector<std::string> requests;
};

TEST_F(FeatureOnSheet, HelpShowsTheTopicOfTheFeaturesHelpId) {
  OnSheet([&] {
    HelpRecorder viewer;
    // The viewer is a global pointer to an object on this stack, so it has to be reset before the
    // block ends.
    SetHtmlHelpViewer(&viewer);
    ProbeFeature f(u"JXHuelight");
    f.probeHelp = false;
    HWND box = page_->Check();
    f.AttachFeatureControl(new CheckboxFeatureControl(box, page_->hwnd(), GetDlgCtrlID(box)));
    f.SetHelpContext(u"C:\\help\\driver.chm");
    NOTIFICATION n = Note(83);
    n.controlWindow = box;
    n.controlId = GetDlgCtrlID(box);
    EXPECT_EQ(f.HandleNotification(&n), 0);
    EXPECT_TRUE(viewer.requests.empty()) << "help id 0 shows nothing";
    f.helpId = 15822;
    EXPECT_EQ(f.OnHelp(&n), 0);
    ASSERT_FALSE(viewer.requests.empty());
    bool shown = false;
    // One help call may send the viewer more than one request, so all of them are searched. The
    // expected text joins the help file, "::/" and the topic made from the help id.
    for (const std::string& r : viewer.requests) shown = shown || r.find("driver.chm::/15822.html") != std::string::npos;
    EXPECT_TRUE(shown);
    n.controlId = 0;
    n.controlWindow = page_->hwnd();
    // Help asked for on the page itself is answered with 1 and not with an error, as it belongs to
    // no control of this feature.
    EXPECT_EQ(f.OnHelp(&n), 1) << "another control";
    SetHtmlHelpViewer(nullptr);
  });
}

TEST_F(FeatureOnSheet, ControlsShowHideEnableAndDisable) {
  OnSheet([&] {
    HWND box = page_->Check();
    CheckboxFeatureControl check(box, page_->hwnd(), GetDlgCtrlID(box));
    EXPECT_EQ(check.Disable(), 0);
    EXPECT_EQ(check.IsDisabled(), 1) << "Disable disables";
    EXPECT_EQ(check.Enable(), 0);
    EXPECT_EQ(check.IsDisabled(), 0);
    EXPECT_EQ(check.Hide(), 0);
    EXPECT_EQ(check.IsVisible(), 0);
    // A check value of 2 is accepted and reads back as 1. The box is hidden at this point, which
    // does not prevent setting it.
    EXPECT_EQ(check.SetCheck(2), 1);
    EXPECT_EQ(check.GetCheck(), 1);
    // Found by its id through the dialog.
    CheckboxFeatureControl byId(nullptr, page_->hwnd(), GetDlgCtrlID(box));
    // The control was given no window, only the dialog and the id, and has to find the box from
    // these.
    EXPECT_EQ(byId.GetControlWindow(), box);
    PropertyPageFeatureControl none(nullptr, nullptr, 0);
    // With neither a window nor an id to find one by, the control fails instead of passing a null
    // window on.
    EXPECT_EQ(none.Disable(), E_FAIL);

    // A tree control without an item fails on the questions as well as on the changes, so its
    // answer cannot be mistaken for "visible" or "enabled".
    TreeviewFeatureControl unbound;
    for (HRESULT r : {unbound.Hide(), unbound.Show(), unbound.Enable(), unbound.Disable(), unbound.IsDisabled(),
                      unbound.IsVisible()})
      EXPECT_EQ(r, E_FAIL);
    // On the sheet the same operations become flags of the item, which is why Hidden, reading the
    // item directly, sees the change.
    TreeviewFeatureControl tree(sheet_->Item("RGBColor"));
    tree.Hide();
    tree.Disable();
    EXPECT_TRUE(Hidden("RGBColor"));
    EXPECT_EQ(tree.IsDisabled(), 1);
    tree.Show();
    EXPECT_EQ(tree.IsVisible(), 1);
  });
}

// ---- managers ----

// A model whose first evaluation the test decides.
class StubModel : public FeatureModel {
 public:
  // The answer is fixed at construction, so the outcome of the manager's evaluation does not
  // depend on a printer or model.
  explicit StubModel(bool answers) : FeatureModel(u"", u"", u"", u""), answers_(answers) {}
  bool Refresh(bool) override { return answers_; }

 private:
  bool answers_;
};

// Managers that make probe features and record the creation order.
template <class Base>
class ProbeManager : public Base {
 public:
  // Filled by NewFeature in the order the manager asks for features.
  std::vector<std::u16string> created;
  // Must be set before the first GetFeature call, because that call makes the models and evaluates
  // them.
  bool huelightEvaluates = true;

 protected:
  // The base manager decides which features to make and how to connect them; this override only
  // replaces the object, under the name the manager will look up.
  Feature* NewFeature(FeatureKind kind) override {
    created.push_back(FeatureKindName(kind));
    return new ProbeFeature(FeatureKindName(kind));
  }
  FeatureModel* NewModel(FeatureKind kind) override {
    // Only the Huelight model can be made to fail; the others always evaluate.
    return new StubModel(kind != FeatureKind::kHuelight || huelightEvaluates);
  }
};

// Gives the attached names in the order of the candidates and not of attachment. Observers that
// are not among the candidates go unnoticed, so a test also lists names it expects to be absent.
std::vector<std::u16string> ObserverNames(Feature* subject, std::initializer_list<const char16_t*> candidates) {
  std::vector<std::u16string> out;
  for (const char16_t* c : candidates)
    if (subject->Find(c)) out.push_back(c);
  return out;
}

TEST(FeatureManagers, CreationOrderAndWiringOfThePclManager) {
  ProbeManager<FeatureManager> m;
  // The first request builds the whole set, and the list of created names can be checked only
  // after it.
  ASSERT_NE(m.GetFeature(u"JXHuelight"), nullptr);
  EXPECT_EQ(m.created, (std::vector<std::u16string>{u"NTXEnableDisable", u"JXPCL6Version", u"JXPrintInGrayScale",
                                                     u"TintoraSettings", u"RGBColor", u"JXHuelight", u"OutputProfile",
                                                     u"JXInkPdlGrayScale", u"JXPageOrder"}));
  // JXPageOrder is among the candidates but not in the expected list: it is created, yet Huelight
  // does not notify it.
  EXPECT_EQ(ObserverNames(m.GetFeature(u"JXHuelight"),
                          {u"TintoraSettings", u"RGBColor", u"OutputProfile", u"JXInkPdlGrayScale", u"JXPageOrder"}),
            (std::vector<std::u16string>{u"TintoraSettings", u"RGBColor", u"OutputProfile", u"JXInkPdlGrayScale"}));
  EXPECT_EQ(ObserverNames(m.GetFeature(u"JXPrintInGrayScale"), {u"TintoraSettings", u"JXInkPdlGrayScale"}),
            (std::vector<std::u16string>{u"TintoraSettings"}));
  // Asking for an unknown name does not rebuild the map.
  EXPECT_EQ(m.GetFeature(u"NoSuchFeature"), nullptr);
  // Still nine: a rebuild would have added the names a second time.
  EXPECT_EQ(m.created.size(), 9u);
  EXPECT_EQ(m.FeatureCount(), 9u);
}

TEST(FeatureManagers, ThePostScriptManagerHasNoHuelightAndTheJclInkFeature) {
  ProbeManager<FeatureManagerPS> m;
  ASSERT_NE(m.GetFeature(u"JXPrintInGrayScale"), nullptr);
  // Eight features: Huelight is missing, and the ink feature has another name than in the PCL set.
  EXPECT_EQ(m.created, (std::vector<std::u16string>{u"NTXEnableDisable", u"JXPCL6Version", u"JXPrintInGrayScale",
                                                     u"TintoraSettings", u"RGBColor", u"OutputProfile",
                                                     u"JCLJXInkPdlGrayScale", u"JXPageOrder"}));
  EXPECT_EQ(m.GetFeature(u"JXHuelight"), nullptr);
  // Here grayscale also notifies the ink feature, while in the PCL manager that one listens to
  // Huelight.
  EXPECT_EQ(ObserverNames(m.GetFeature(u"JXPrintInGrayScale"), {u"TintoraSettings", u"JCLJXInkPdlGrayScale"}),
            (std::vector<std::u16string>{u"TintoraSettings", u"JCLJXInkPdlGrayScale"}));
}

TEST(FeatureManagers, AHuelightModelThatCannotBeEvaluatedLeavesHuelightOut) {
  ProbeManager<FeatureManager> m;
  // Set before the first lookup, so that the set is built with a Huelight model whose Refresh
  // answers false.
  m.huelightEvaluates = false;
  EXPECT_EQ(m.GetFeature(u"JXHuelight"), nullptr);
  ASSERT_NE(m.GetFeature(u"TintoraSettings"), nullptr);
  // One less than the nine of the full set: the failed model costs only its own feature and the
  // rest are still made.
  EXPECT_EQ(m.FeatureCount(), 8u);
  // Nobody observes anything through Huelight; grayscale still tells Tintora.
  EXPECT_NE(m.GetFeature(u"JXPrintInGrayScale")->Find(u"TintoraSettings"), nullptr);
}

TEST(FeatureManagers, TheFactoryKeepsOneManagerPerPdl) {
  FeatureManagerFactory factory;
  // 0 and 5 lie outside the PDL types the factory serves and give null, not a default manager.
  EXPECT_EQ(factory.GetFeatureManager(0), nullptr);
  EXPECT_EQ(factory.GetFeatureManager(5), nullptr);
  FeatureManager* pcl5 = factory.GetFeatureManager(1);
  FeatureManager* pcl6 = factory.GetFeatureManager(2);
  ASSERT_NE(pcl5, nullptr);
  EXPECT_NE(pcl5, pcl6);
  // The same type gives the same object again, so features and their state are kept between
  // requests.
  EXPECT_EQ(factory.GetFeatureManager(2), pcl6);
  EXPECT_NE(dynamic_cast<FeatureManagerPS*>(factory.GetFeatureManagerPS()), nullptr);
  // The cast gives null both for a missing manager and for one of another class; the next check
  // settles that the manager exists.
  EXPECT_EQ(dynamic_cast<FeatureManagerPS*>(factory.GetFeatureManagerPCL3()), nullptr);
  EXPECT_NE(factory.GetFeatureManagerPCL3(), nullptr);
}

TEST(FeatureManagers, NamesHelpFileAndTheHuelightSeed) {
  FeatureManager m;
  // Fails only when neither name is given; a single one is enough, as the next two calls show.
  EXPECT_EQ(m.SetPrinterAndModel(u"", u""), E_FAIL);
  EXPECT_EQ(m.SetPrinterAndModel(u"Office", u""), 0);
  EXPECT_EQ(m.SetPrinterAndModel(nullptr, u"TOV Luma 300"), 0);
  // The null printer name of the call before did not overwrite the name already stored.
  EXPECT_EQ(std::u16string(m.printerName().GetWideConst()), u"Office");
  EXPECT_EQ(m.SetHelpFile(u""), E_FAIL);
  // The value before any settings are given, distinct from the 1 stored below.
  EXPECT_EQ(m.HuelightSeed(), -2);
  JXPrivateDevMode settings;
  settings.View().SetI32(240, 1);
  // Given before the first GetFeature, since the features take their starting state when they are
  // made.
  m.SetSettings(settings.Data());
  EXPECT_EQ(m.HuelightSeed(), 1);
  // The colour features are made; a Huelight feature starts from the seed.
  EXPECT_NE(m.GetFeature(u"JXPrintInGrayScale"), nullptr);
  EXPECT_NE(m.GetFeature(u"RGBColor"), nullptr);
  // Huelight is left out when its model cannot be evaluated, so the state is checked only if the
  // feature exists.
  if (auto* huelight = dynamic_cast<HuelightFeature*>(m.GetFeature(u"JXHuelight"))) {
    EXPECT_EQ(huelight->state(), 1);
  }
  // The base manager makes the tree features too.
  EXPECT_NE(m.GetFeature(u"JXPCL6Version"), nullptr);
}

TEST(FeatureManagers, EveryFeatureSharesTheHelpFileWithoutItsTopic) {
  ProbeManager<FeatureManager> m;
  // The part from "::" on names a topic. It is cut off because each feature adds the topic of its
  // own help id to the file name.
  ASSERT_EQ(m.SetHelpFile(u"C:\\help\\driver.chm::/start.html"), 0);
  Feature* f = m.GetFeature(u"RGBColor");
  ASSERT_NE(f, nullptr);
  // Stops the test here, since building a string from a null pointer in the next check would be
  // undefined.
  ASSERT_NE(f->helpContext(), nullptr);
  EXPECT_EQ(std::u16string(f->helpContext()), u"C:\\help\\driver.chm");
}

}  // namespace
