// `tovhost printer capabilities|ticket` on the package's own driver: tovcfg's
// provider over the generic driver's provider, as the print-ticket services
// ask it. Documents are checked with xmllint, the converted DEVMODE's
// private area with Python's zlib.
#include <fstream>
#include <sstream>

#include "config_test_support.h"

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

class HostTicket : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& step : {"driver install --from '" + tovtest::WritePlainPackage(root_.path() + "/package") + "'",
                                   std::string("printer add Demo --port FILE:")})
      ASSERT_EQ(Run(step + " >/dev/null"), 0) << step;
  }
  int Run(const std::string& args) {
    return tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' " + args);
  }
  std::string Path(const std::string& name) const { return root_.path() + "/" + name; }
  std::string XPath(const std::string& file, const std::string& expr) {
    EXPECT_EQ(tovtest::RunShell("xmllint --xpath \"" + expr + "\" '" + file + "' > '" + file + ".count'"), 0);
    return Text(file + ".count");
  }
  // The fixture ticket with its group and n-up value.
  std::string Ticket(const std::string& nup) {
    std::string out = Path("ticket" + nup + ".xml");
    EXPECT_EQ(tovtest::RunShell("sed -e 's/ns0000:GROUP/ns0000:PQGroup_BEST_PC/' -e 's/>NUP</>" + nup + "</' '" +
                                tovtest::DataFile("pt_ticket.xml") + "' > '" + out + "'"),
              0);
    return out;
  }
  tovtest::TempRoot root_;
};

TEST_F(HostTicket, CapabilitiesOfAQuessaQueueMarkWhatItLacks) {
  const std::string plain = Path("caps.xml");
  ASSERT_EQ(Run("printer capabilities Demo > '" + plain + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + plain + "'"), 0);
  EXPECT_EQ(XPath(plain, "count(//*[local-name()='Option'][@constrained='psk:DeviceSettings'])"), "0");

  // On a Quessa queue without job-capability data or input slots: the three
  // papers of the table, both media types and the two trays; AutoSelect stays.
  ASSERT_EQ(Run("printer data set Demo PrinterDriverData QuessaPrinter dword 1 >/dev/null"), 0);
  const std::string caps = Path("quessa.xml");
  ASSERT_EQ(Run("printer capabilities Demo --ticket '" + Ticket("1") + "' > '" + caps + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + caps + "'"), 0);
  EXPECT_EQ(XPath(caps, "count(//*[local-name()='Option'][@constrained='psk:DeviceSettings'])"), "7");
  EXPECT_EQ(XPath(caps, "count(//*[local-name()='Feature'][@name='psk:PageMediaSize']/*[@constrained='psk:DeviceSettings'])"), "3");
  EXPECT_EQ(XPath(caps, "count(//*[local-name()='Option'][@name='psk:AutoSelect'][@constrained='psk:None'])"), "1");
  EXPECT_EQ(XPath(caps, "count(//*[local-name()='ScoredProperty'][@name='psk:PagesPerSheet'])"), "6");

  const std::string err = Path("err.txt");
  EXPECT_EQ(Run("printer capabilities Nowhere 2> '" + err + "' >/dev/null"), 1);
  EXPECT_EQ(Text(err), "capabilities: cannot open queue Nowhere");
}

TEST_F(HostTicket, TicketsConvertAndValidateThroughTheProvider) {
  // Four pages per sheet: index 3 at 2980, the DWORD at 8768 cleared.
  const std::string dm = Path("four.devmode");
  ASSERT_EQ(Run("printer ticket Demo devmode '" + Ticket("4") + "' '" + dm + "' >/dev/null"), 0);
  const std::string out = Path("four.txt");
  ASSERT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("devmode_pages_per_sheet.py") + "' '" + dm + "' > '" + out + "'"), 0);
  EXPECT_EQ(Text(out), "3 0");
  ASSERT_EQ(Run("devmode dump '" + dm + "' > '" + out + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("grep -qx 'NUpChoice @2980 = 3' '" + out + "'"), 0);
  // One page per sheet leaves the settings block as the driver made it.
  ASSERT_EQ(Run("printer ticket Demo devmode '" + Ticket("1") + "' --devmode-out '" + dm + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("devmode_pages_per_sheet.py") + "' '" + dm + "' > '" + out + "'"), 0);
  EXPECT_EQ(Text(out), "1 1");
  // The ticket's copy count becomes the DEVMODE's (dmCopies at 86, DM_COPIES).
  std::string copies = Text(Ticket("1"));
  copies.insert(copies.rfind("</psf:PrintTicket>"),
                " <psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">5"
                "</psf:Value></psf:ParameterInit>\n");
  std::ofstream(Path("copies.xml")) << copies;
  ASSERT_EQ(Run("printer ticket Demo devmode '" + Path("copies.xml") + "' '" + dm + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell("python3 -c \"import struct,sys; b=open(sys.argv[1],'rb').read(); "
                              "print(struct.unpack_from('<h',b,86)[0], struct.unpack_from('<I',b,72)[0] >> 8 & 1)\" '" +
                              dm + "' > '" + out + "'"),
            0);
  EXPECT_EQ(Text(out), "5 1");

  // Validation answers the ticket; on a queue without quality values the
  // driver's options keep their names.
  const std::string valid = Path("valid.xml");
  ASSERT_EQ(Run("printer ticket Demo validate '" + Ticket("2") + "' > '" + valid + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + valid + "'"), 0);
  EXPECT_EQ(XPath(valid, "count(//*[local-name()='Option'][@name='ns0000:QuickelOn'])"), "1");

  const std::string err = Path("err.txt");
  std::ofstream(Path("broken.xml")) << "<psf:PrintTicket";
  EXPECT_EQ(Run("printer ticket Demo validate '" + Path("broken.xml") + "' 2> '" + err + "' >/dev/null"), 1);
  EXPECT_EQ(Text(err), "ticket: " + Path("broken.xml") + " is no readable ticket");
  EXPECT_EQ(Run("printer ticket Demo devmode '" + Ticket("1") + "' 2> '" + err + "' >/dev/null"), 1);
  EXPECT_EQ(Text(err), "ticket: devmode needs an output file");
  EXPECT_EQ(Run("printer ticket --help > '" + err + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("grep -q 'printer ticket QUEUE validate|devmode' '" + err + "'"), 0);
}

}  // namespace
