// Print paths: attribute rules, the version parse, the XML byte for byte
// against an independent writer, and reading back (also older entries).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "hub/print_path.h"
#include "test_root.h"

namespace print_path_test {

// Builds one print path that uses each kind of attribute, writes it to XML and checks the text
// against a separate Python writer, xmllint and the project's own reader. Fixture is the shared
// input of the first two tests, and its values must match those in the Python script, so a change
// to one needs the same change in the other. The later tests build their own paths for empty
// devices, stored entries in older form, the kind rules of attributes and the version text of a
// PDL.
GUID Guid(DWORD d1, WORD d2, WORD d3, std::initializer_list<BYTE> d4) {
  GUID g{d1, d2, d3, {}};
  int i = 0;
  // The index is not checked, so the list may hold at most eight bytes; a shorter one leaves the
  // remaining bytes zero.
  for (BYTE b : d4) g.Data4[i++] = b;
  return g;
}

// Gives only the command's standard output. The exit status is dropped and a failed popen yields
// an empty string, so a script that cannot run shows up as a text mismatch in the caller.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The fixture the Python writer (data/print_path_doc.py) also describes.
QPrint::PrintPath Fixture() {
  QPrint::PrintPath p;
  p.hasDevice = true;
  p.deviceConfigured = true;
  // Single ANSI bytes, not UTF-8: in Windows-1252 0xE9 is é and 0x85 is the ellipsis U+2026, which
  // is what the Python check expects to read.
  p.device.modelName = "JX Kestrin caf\xE9 \x85";
  p.device.friendlyName = "Office <2> & 'Lab'";
  p.device.AddPdl(new QPrint::PdlInfo(54, "PCL XL", "Version 2.1b"));
  p.device.AddPdl(new QPrint::PdlInfo(2, "PostScript", "3.0"));
  p.discovery = Guid(0x9B60FAE3, 0xF3F1, 0x4644, {0xAC, 0x8E, 0x60, 0xDF, 0xDE, 0x5E, 0xCD, 0xD6});
  p.AddConfigurator(Guid(0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}));
  p.AddConfigurator(Guid(0x2E25B635, 0x8222, 0x4C2D, {0x82, 0x42, 0x9C, 0xB3, 0xE5, 0xDD, 0x14, 0x47}));
  p.AddFeature(Guid(0xDD026703, 0x32EE, 0x492B, {0xB2, 0x3F, 0xEA, 0x60, 0x40, 0x9C, 0xF7, 0x79}));
  p.SetStringAttribute(u"Zeta", u"a<b&c\"d'e]]>f\n g\u00e9\U0001F600", true);
  // The largest DWORD is also what GetNumericAttribute returns for an absent name, so the getter
  // cannot tell the two apart; comparing the documents can.
  p.SetNumericAttribute(u"alpha", 0xFFFFFFFFu, true);
  p.SetNumericAttribute(u"Port", 9100, true);
  const BYTE bytes[3] = {1, 2, 3};
  // The size selects a prefix of the array: Blob1 holds {1}, Blob2 {1, 2}. Null with size 0 still
  // creates an attribute, which must survive the round trip with no bytes.
  p.SetBinaryAttribute(u"Blob1", bytes, 1);
  p.SetBinaryAttribute(u"Blob2", bytes, 2);
  p.SetBinaryAttribute(u"Blob3", bytes, 3);
  p.SetBinaryAttribute(u"Empty", nullptr, 0);
  p.SetStringAttribute(u"Hidden", u"not stored", false);
  return p;
}

TEST(PrintPathXml, EqualsTheIndependentlyComputedDocument) {
  tovtest::TempRoot root;
  const std::string xml = Fixture().ToXml();
  const std::string script = tovtest::DataFile("print_path_doc.py");
  EXPECT_EQ(xml, Output("python3 '" + script + "'"));
  // Well-formed as UTF-8 (with é and the byte 0x85 in the model), and Python's
  // parser reads the same values.
  const std::string file = root.path() + "/path.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(file, std::ios::binary) << xml;
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + file + "'"), 0);
  EXPECT_EQ(Output("python3 '" + script + "' check '" + file + "'"),
            "model=JX Kestrin caf\\xe9 \\u2026\n"
            "friendly=Office <2> & 'Lab'\n"
            "Zeta=a<b&c\"d'e]]>f\\n g\\xe9\\U0001f600\n");
}

TEST(PrintPathXml, RoundTripsEveryKind) {
  tovtest::TempRoot root;
  const QPrint::PrintPath original = Fixture();
  // The XML string is a temporary that dies after this statement, so the returned path must not
  // point into it.
  auto back = QPrint::PrintPathFromXml(original.ToXml().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->hasDevice);
  EXPECT_FALSE(back->deviceConfigured) << "not read back";
  EXPECT_EQ(back->device.modelName, original.device.modelName);
  EXPECT_EQ(back->device.friendlyName, original.device.friendlyName);
  ASSERT_EQ(back->device.pdls().size(), 2u);
  EXPECT_EQ(back->device.pdls()[0]->family, 54u);
  EXPECT_EQ(back->device.pdls()[0]->majorVersion, 2);
  EXPECT_EQ(back->device.pdls()[0]->minorVersion, 1);
  EXPECT_EQ(back->device.pdls()[0]->suffix, "B");
  EXPECT_EQ(back->device.pdls()[1]->version, "3.0");
  EXPECT_TRUE(back->discovery == original.discovery);
  EXPECT_EQ(back->configurators.size(), 2u);
  EXPECT_EQ(back->features.size(), 1u);
  EXPECT_EQ(back->GetStringAttribute(u"Zeta"), original.GetStringAttribute(u"Zeta"));
  EXPECT_EQ(back->GetNumericAttribute(u"alpha"), 0xFFFFFFFFu);
  EXPECT_EQ(back->GetNumericAttribute(u"Port"), 9100u);
  for (const char16_t* name : {u"Blob1", u"Blob2", u"Blob3", u"Empty"}) {
    // Must come before the lookups below: operator[] would insert a missing name and so hide its
    // loss.
    ASSERT_EQ(back->attributes.count(name), 1u);
    EXPECT_EQ(back->attributes[name].kind, 2u);
    EXPECT_EQ(back->attributes[name].bytes, original.attributes.at(name).bytes);
  }
  EXPECT_EQ(back->attributes.count(u"Hidden"), 0u) << "not persistent";
  // The replaced text is 20 characters long, the 19 of the tag plus the digit. If the tag were
  // absent, find would return npos and replace would throw.
  EXPECT_EQ(back->ToXml(), original.ToXml().replace(original.ToXml().find("<device-configured>1"), 20,
                                                    "<device-configured>0"));
}

TEST(PrintPathXml, DevicesAndOldEntries) {
  tovtest::TempRoot root;
  QPrint::PrintPath none;
  EXPECT_EQ(none.ToXml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <print-path><device/><discovery>"
            "00000000-0000-0000-0000-000000000000</discovery><attributes></attributes></print-path>");
  auto back = QPrint::PrintPathFromXml(none.ToXml().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->hasDevice);
  QPrint::PrintPath empty;
  // Without a device the writer gives <device/>, which reads back as none, so a device with empty
  // names has to be written differently.
  empty.hasDevice = true;
  back = QPrint::PrintPathFromXml(empty.ToXml().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->hasDevice) << "an empty model still is a device";

  // An entry stored before, with the model's raw ANSI bytes in the document.
  back = QPrint::PrintPathFromXml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <print-path><device><model>caf\xE9 \x85</model>"
      "<friendly-name>x</friendly-name></device></print-path>");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->device.modelName, "caf\xE9 \x85");

  // Each pdl stands alone: the second one's missing version is empty.
  back = QPrint::PrintPathFromXml(
      "<print-path><device><pdl><family>5</family><description>A</description><version>1.0</version></pdl>"
      "<pdl><family>6</family></pdl></device></print-path>");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->device.pdls().size(), 2u);
  EXPECT_EQ(back->device.pdls()[1]->description, "");
  EXPECT_EQ(back->device.pdls()[1]->version, "");
  // A version text without digits gives major -1, as "none" does in VersionParse.
  EXPECT_EQ(back->device.pdls()[1]->majorVersion, -1);

  EXPECT_EQ(QPrint::PrintPathFromXml("<print-path><attributes>"), nullptr);
  EXPECT_EQ(QPrint::PrintPathFromXml(""), nullptr);
  back = QPrint::PrintPathFromXml("<other><x/></other>");
  ASSERT_NE(back, nullptr) << "well-formed: an empty path";
  EXPECT_TRUE(back->attributes.empty());
}

TEST(PrintPath, AttributeRules) {
  QPrint::PrintPath p;
  p.SetStringAttribute(u"A", u"text", true);
  // Asking for the wrong kind acts as if the name were absent, and removing by the wrong kind
  // fails and leaves the value in place.
  EXPECT_EQ(p.GetNumericAttribute(u"A"), 0xFFFFFFFFu);
  EXPECT_FALSE(p.RemoveNumericAttribute(u"A"));
  EXPECT_EQ(p.GetStringAttribute(u"A"), u"text");
  p.SetNumericAttribute(u"A", 7, true);  // replaces whatever kind
  EXPECT_EQ(p.GetStringAttribute(u"A"), u"");
  EXPECT_FALSE(p.RemoveStringAttribute(u"A"));
  EXPECT_TRUE(p.RemoveNumericAttribute(u"A"));
  EXPECT_EQ(p.GetNumericAttribute(u"A"), 0xFFFFFFFFu);
  // The false flag keeps the value out of the XML only; in memory it can be read and is copied
  // along with the path.
  p.SetStringAttribute(u"DisplayString", u"Shown", false);
  EXPECT_EQ(QPrint::GetPrintPathDisplayString(p), u"Shown");
  QPrint::PrintPath copy = p;
  EXPECT_EQ(copy.GetStringAttribute(u"DisplayString"), u"Shown");
}

TEST(PrintPath, VersionParse) {
  struct Case {
    const char* text;
    int major, minor;
    const char* suffix;
  } cases[] = {{"3.0", 3, 0, ""}, {"Version 2.1b", 2, 1, "B"}, {"5", 5, 0, ""}, {"3.x", 3, 0, "X"},
               {"none", -1, 0, ""}, {"v10.25 rev", 10, 25, " REV"}};
  // Parsing starts at the first digit: "Version 2.1b" gives 2, 1 and the upper-cased rest "B". In
  // "3.x" no digit follows the dot, so minor stays 0 and the suffix is "X" without the dot, while
  // "v10.25 rev" keeps the space in " REV".
  for (const Case& c : cases) {
    QPrint::PdlInfo pdl(1, "", c.text);
    EXPECT_EQ(pdl.majorVersion, c.major) << c.text;
    EXPECT_EQ(pdl.minorVersion, c.minor) << c.text;
    EXPECT_EQ(pdl.suffix, c.suffix) << c.text;
  }
}

}  // namespace print_path_test
