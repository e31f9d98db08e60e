// EMF jobs through the whole stack: the application's recording DC, the EMF
// spool file, the despooler, the print processor, the render plug-in that
// answers its escapes on the playback DC, and the port.
#include <fstream>

#include "emf_fixture.h"
#include "printproc/print_manager.h"

namespace {

using proctest::EscapeRecorder;
using proctest::U32;

class EmfJob : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::EmfCardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    AddQueue(u"Cards", u"LPT1:");
  }
  // The records as files, decoded by the independent reader.
  std::string Decode(const std::vector<proctest::RecordedEscape>& records) {
    std::string args;
    for (size_t i = 0; i < records.size(); ++i) {
      const std::string path = root_.path() + "/" + std::to_string(records[i].code) + "-" + std::to_string(i) + ".bin";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(records[i].input.data()), std::streamsize(records[i].input.size()));
      args += " '" + path + "'";
    }
    const std::string out = root_.path() + "/decoded.txt";
    EXPECT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("escape_blocks.py") + "'" + args + " >'" + out + "'"), 0);
    return tovtest::ReadFileBytes(out);
  }
};

TEST_F(EmfJob, APlainJobAsksTheRenderPluginAndTellsItThePass) {
  EscapeRecorder escapes;
  const int job = proctest::PrintEmfDocument(u"Cards", 3);
  ASSERT_GT(job, 0);
  platform::WaitDespoolerIdle();
  bool exists = false;
  JobStatus(queues_[0], DWORD(job), &exists);
  EXPECT_TRUE(proctest::PrintErrors().empty());
  // Job start, the pass's own question, the pass preparation; then the pass
  // and the copy count.
  auto infos = escapes.Of(3880);
  ASSERT_EQ(infos.size(), 3u);
  for (auto& e : infos) {
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.output.size(), 20296u);
  }
  auto duplex = escapes.Of(3882), copies = escapes.Of(3904);
  ASSERT_EQ(duplex.size(), 1u);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Decode({duplex[0], copies[0]}),
            "3882 repeat=0 preview=0 printing=1 resolution=0 v2792=0 copies=1 v2808=0 manual=0 orientation=1 "
            "sheets=2 first=1 stays=0 large=0 multi=0 single=0 pages=3\n"
            "3904 copies=1 zero=1\n");
}

}  // namespace

namespace {

using proctest::EscapeRecorder;

class EmfJobSettings : public EmfJob {
 protected:
  // The 3882 and 3904 blocks of a job of `pages` pages printed with `dm`.
  std::string Blocks(int pages, std::vector<BYTE> dm, int* passesOut = nullptr) {
    EscapeRecorder escapes;
    const int job = proctest::PrintEmfDocument(u"Cards", pages, reinterpret_cast<DEVMODEW*>(dm.data()));
    EXPECT_GT(job, 0);
    platform::WaitDespoolerIdle();
    EXPECT_TRUE(proctest::PrintErrors().empty());
    if (passesOut) *passesOut = static_cast<int>(escapes.Of(3882).size());
    auto blocks = escapes.Of(3882);
    for (auto& e : escapes.Of(3904)) blocks.push_back(e);
    codes_ = escapes.Codes();
    return Decode(blocks);
  }
  std::vector<int> codes_;
};

TEST_F(EmfJobSettings, TwoCollatedCopies) {
  std::vector<BYTE> dm = proctest::QueueDevmode(u"Cards");
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmFields |= DM_COPIES | DM_COLLATE;
  d->dmCopies = 2;
  d->dmCollate = DMCOLLATE_TRUE;
  EXPECT_EQ(Blocks(3, dm),
            // Told before the pass is prepared, which is when the copies are counted.
            "3882 repeat=0 preview=0 printing=1 resolution=0 v2792=0 copies=1 v2808=0 manual=0 orientation=1 "
            "sheets=2 first=1 stays=0 large=0 multi=0 single=0 pages=3\n"
            "3904 copies=2 zero=1\n");
}

TEST_F(EmfJobSettings, ManualDuplexIsToldToTheRenderPlugin) {
  std::vector<BYTE> dm = proctest::QueueDevmode(u"Cards");
  ASSERT_TRUE(proctest::EditSettings(dm, [](JXBlock& s) { s.SetU32(2992, 1); }));
  // Before the pass, and again when the pass is prepared: manual duplex
  // clears the first-page flag. The first side of the second list sets it
  // again (the render plug-in, having decided on its prompt, cleared the
  // block's prompt flag).
  EXPECT_EQ(Blocks(3, dm),
            "3882 repeat=0 preview=0 printing=1 resolution=0 v2792=0 copies=1 v2808=0 manual=1 orientation=1 "
            "sheets=2 first=1 stays=0 large=0 multi=0 single=0 pages=3\n"
            "3882 repeat=0 preview=0 printing=1 resolution=0 v2792=0 copies=1 v2808=0 manual=1 orientation=1 "
            "sheets=2 first=0 stays=1 large=0 multi=0 single=0 pages=3\n"
            "3882 repeat=0 preview=0 printing=1 resolution=0 v2792=0 copies=1 v2808=0 manual=1 orientation=1 "
            "sheets=2 first=1 stays=0 large=0 multi=0 single=0 pages=3\n"
            "3904 copies=1 zero=1\n");
}

TEST_F(EmfJobSettings, APcl3JobAsksForRenderSettingsThatNobodyAnswers) {
  std::vector<BYTE> dm = proctest::QueueDevmode(u"Cards");
  ASSERT_TRUE(proctest::EditSettings(dm, [](JXBlock& s) { s.SetU32(20, 4); }));
  Blocks(2, dm);
  // Then each page asks for its geometry and hands back its cell records.
  EXPECT_EQ(codes_, (std::vector<int>{3880, 3880, 3882, 3880, 3887, 3904, 3881, 3883, 3881, 3883}));
}

class EmfJobUnanswered : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::CardPackage(); }
};

// A device whose driver has no render plug-in: nothing answers, the job
// prints as a plain job in one pass.
TEST_F(EmfJobUnanswered, APlainJobInOnePass) {
  AddQueue(u"Card", u"LPT1:");
  EscapeRecorder escapes;
  const int job = proctest::PrintEmfDocument(u"Card", 2);
  ASSERT_GT(job, 0);
  platform::WaitDespoolerIdle();
  EXPECT_TRUE(proctest::PrintErrors().empty());
  EXPECT_EQ(escapes.Codes(), (std::vector<int>{3880, 3880, 3882, 3880, 3904, 3881, 3883, 3881, 3883}));
  for (auto& e : escapes.Of(3880)) EXPECT_LE(e.result, 0);
  bool exists = true;
  JobStatus(queues_[0], DWORD(job), &exists);
  EXPECT_FALSE(exists);  // printed and gone
}

}  // namespace
