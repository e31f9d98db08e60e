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
