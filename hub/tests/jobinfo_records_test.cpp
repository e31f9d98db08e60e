// The job-information requests and the two job records, against an
// independent encoder and decoder of their tables (data/job_info.py): the
// requests of each kind byte for byte, the records built from fixture
// replies, and replies whose offsets leave them (no record).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "jobinfo/job_info.h"
#include "test_root.h"

namespace jobinfo_records_test {

using namespace hub::jobinfo;

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (BYTE b : bytes) s.push_back(digits[b >> 4]), s.push_back(digits[b & 15]);
  return s;
}
std::vector<BYTE> Bytes(const std::string& hex) {
  std::vector<BYTE> b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(BYTE(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

std::string Run(const std::string& arguments) {
  std::string command = "python3 " + tovtest::DataFile("job_info.py") + " " + arguments;
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
// One run of the encoder for many descriptions (each JSON object).
std::vector<std::vector<BYTE>> EncodeAll(const std::vector<std::string>& jsons) {
  std::string list = "[";
  for (size_t i = 0; i < jsons.size(); ++i) list += (i ? "," : "") + jsons[i];
  list += "]";
  std::vector<std::vector<BYTE>> out;
  std::istringstream lines(Run("encode-many '" + list + "'"));
  for (std::string line; std::getline(lines, line);) out.push_back(Bytes(line));
  out.resize(jsons.size());
  return out;
}
std::vector<BYTE> Encode(const std::string& json) { return EncodeAll({json})[0]; }
// One run of the decoder for many records.
std::vector<std::map<std::string, std::string>> DecodeAll(const char* what,
                                                          const std::vector<std::vector<BYTE>>& records) {
  std::string arguments = what;
  for (auto& r : records) arguments += " " + Hex(r);
  std::vector<std::map<std::string, std::string>> all(1);
  std::istringstream lines(Run(arguments));
  for (std::string line; std::getline(lines, line);) {
    if (line == "---") {
      all.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) all.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  all.resize(records.size());
  return all;
}

std::vector<BYTE> Input(const JobInfoRequest& r) {
  std::vector<BYTE> request = EncodeJobInfoRequest(r);
  return EncodeJobInfoInput(request.data());
}
TEST(JobInfoRequests, EachKindMatchesTheIndependentEncoder) {
  std::vector<BYTE> attributes(36);
  for (size_t i = 0; i < attributes.size(); ++i) attributes[i] = BYTE(0xA0 + i);
  const std::string attrHex = Hex(attributes);
  struct Case {
    JobInfoRequest request;
    std::string json;
  } cases[] = {
      {{kJobStarted, 41, 3003, 0, 0, 1, 0, 0, 0, {}, u"Office", u"192.0.2.7"},
       R"({"what":"input","kind":0,"job":41,"pid":3003,"accounting":1,"queue":"Office","destination":"192.0.2.7"})"},
      {{kJobStarted, 42, 7, 0, 1, 0, 0, 0, 0, {}, u"Q", u""},
       R"({"what":"input","kind":0,"job":42,"pid":7,"delivery":1,"queue":"Q","destination":""})"},
      {{kAssociateJob, 0, 0, 1, 0, 0, 0x105, 0x2207, 0, {}, {}, {}},
       R"({"what":"input","kind":1,"duplex":1,"printer":261,"dc":8711})"},
      {{kEndOfDocument, 0, 0, 0, 0, 0, 0x105, 0x2207, 0, {}, {}, {}},
       R"({"what":"input","kind":4,"printer":261,"dc":8711})"},
      {{kAccountingWanted, 77, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}}, R"({"what":"input","kind":5,"job":77})"},
      {{kAccountingFinished, 77, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}}, R"({"what":"input","kind":6,"job":77})"},
  };
  std::vector<std::string> jsons;
  std::vector<std::vector<BYTE>> ours;
  for (auto& c : cases) jsons.push_back(c.json), ours.push_back(Input(c.request));
  // The attribute bytes of each level: 28, 32, and 32 + 4.
  for (DWORD level : {1u, 2u, 3u}) {
    JobInfoRequest r;
    r.kind = kJobAttributes;
    r.level = level;
    r.duplex = 1;
    r.attributes.assign(attributes.begin(), attributes.begin() + AttributeBytes(level));
    ours.push_back(Input(r));
    jsons.push_back(R"({"what":"input","kind":2,"duplex":1,"level":)" + std::to_string(level) +
                    R"(,"attributes":")" + attrHex + R"("})");
  }
  auto theirs = EncodeAll(jsons);
  for (size_t i = 0; i < jsons.size(); ++i) EXPECT_EQ(Hex(ours[i]), Hex(theirs[i])) << jsons[i];
  // A job-start request is 88 bytes plus its two texts; the texts start at 88.
  auto start = EncodeJobInfoRequest(cases[0].request);
  EXPECT_EQ(start.size(), 88u + 2 * 7 + 2 * 10);
  EXPECT_EQ(start[76], 88);
}

TEST(JobInfoRequests, DeliveryEventsMatchTheIndependentEncoder) {
  auto theirs = EncodeAll({R"({"what":"event","kind":1,"job":9,"duplex":1,"copies":3,"destination":"Floor 2"})",
                           R"({"what":"event","kind":2,"job":9})", R"({"what":"event","kind":3,"job":9})"});
  EXPECT_EQ(Hex(EncodeCalvaneEvent(kCalvaneStarted, 9, 1, 3, u"Floor 2")), Hex(theirs[0]));
  EXPECT_EQ(EncodeCalvaneEvent(kCalvaneStarted, 9, 1, 3, u"Floor 2").size(), 98u + 2 * 7);
  EXPECT_EQ(Hex(EncodeCalvaneEvent(kCalvaneRecordWanted, 9)), Hex(theirs[1]));
  EXPECT_EQ(Hex(EncodeCalvaneEvent(kCalvaneFinished, 9)), Hex(theirs[2]));
}

TEST(JobRecords, AccountingRecordFromAReply) {
  auto replies = EncodeAll(
      {R"({"what":"accounting_reply","job":23,"pps":2,"copies":3,"duplex":1,"printer":"Office","user":"ann",)"
       R"("document":"Report & <\"Q\">","total_pages":7,"pages_printed":0})",
       R"({"what":"accounting_reply","job":5,"printer":"Office","server":"\\\\srv\\Office",)"
       R"("total_pages":7,"pages_printed":4})"});
  AccountingStrings s{u"ann.user", u"http://127.0.0.1/acct?job=%JOBID%", u"acct.dll", u"Entry"};
  auto first = BuildAccountingRecord(replies[0].data(), replies[0].size(), s);
  // With a URL the module is not read, so it comes empty.
  auto second = BuildAccountingRecord(replies[1].data(), replies[1].size(), {u"u", u"https://h/a", u"", u""});
  ASSERT_TRUE(first && second);
  auto all = DecodeAll("accounting", {*first, *second});
  auto& f = all[0];
  EXPECT_EQ(f["marker"], std::to_string(kAccountingMarker));
  EXPECT_EQ(f["version"], "65536");
  EXPECT_EQ(f["job"], "23");
  EXPECT_EQ(f["duplex"], "1");
  EXPECT_EQ(f["pps"], "2");
  EXPECT_EQ(f["copies"], "3");
  EXPECT_EQ(f["pages"], "7");  // PagesPrinted 0: TotalPages
  EXPECT_EQ(f["file_size"], "4294967295");
  EXPECT_EQ(f["document"], "Report & <\"Q\">");
  EXPECT_EQ(f["server"], "Office");  // no server name: the job's printer
  EXPECT_EQ(f["user"], "ann.user");
  EXPECT_EQ(f["url"], "http://127.0.0.1/acct?job=%JOBID%");
  EXPECT_EQ(f["module"], "acct.dll");
  EXPECT_EQ(f["entry"], "Entry");
  EXPECT_EQ(f["size"], std::to_string(first->size()));

  // Pages printed win; the server's name wins over the job's printer; no
  // document and no module: offsets 0.
  auto& g = all[1];
  EXPECT_EQ(g["pages"], "4");
  EXPECT_EQ(g["server"], "\\\\srv\\Office");
  EXPECT_EQ(g["document_offset"], "0");
  EXPECT_EQ(g["module_offset"], "0");
  EXPECT_EQ(g["entry_offset"], "0");
}

TEST(JobRecords, RepliesWhoseOffsetsLeaveThemGiveNoRecord) {
  std::vector<std::string> jsons;
  for (const char* bad : {"job", "document", "server", "unterminated"})
    jsons.push_back(std::string(R"({"what":"accounting_reply","job":5,"printer":"Office","document":"D",)") +
                    R"("server":"S","bad":")" + bad + R"("})");
  jsons.push_back(R"({"what":"calvane_reply","job":3,"document":"D","bad":"document"})");
  auto replies = EncodeAll(jsons);
  for (size_t i = 0; i < 4; ++i) {
    // Each reply is exactly its own size, so a read past it is seen.
    const std::vector<BYTE>& exact = replies[i];
    EXPECT_FALSE(BuildAccountingRecord(exact.data(), exact.size(), {u"u", u"http://h/", u"", u""})) << jsons[i];
  }
  EXPECT_FALSE(BuildCalvaneRecord(replies[4].data(), replies[4].size(), {}));
  std::vector<BYTE> tiny(20);
  EXPECT_FALSE(BuildAccountingRecord(tiny.data(), tiny.size(), {u"u", u"http://h/", u"", u""}));
  EXPECT_FALSE(BuildCalvaneRecord(tiny.data(), tiny.size(), {}));
}

TEST(JobRecords, DeliveryRecordWithEmptyAndFullSettings) {
  auto reply = Encode(R"({"what":"calvane_reply","job":31,"duplex":1,"pps":4,"copies":2,"pages":9,)"
                      R"("document":"Plan.pdf","server":"Office","job_file":"C:\\spool\\00031.SPL",)"
                      R"("intent_file":"C:\\t\\intent.xml"})");
  auto empty = BuildCalvaneRecord(reply.data(), reply.size(), {});
  CalvaneStrings s{u"http://i/intent", u"uid", u"http://a/acct", u"acct.dll", u"AcctEntry", u"http://d/del",
                   u"del.dll", u"DelEntry", u"http://c/done", u"done.dll", u"DoneEntry", u"C:\\bin\\done.exe"};
  auto full = BuildCalvaneRecord(reply.data(), reply.size(), s);
  ASSERT_TRUE(empty && full);
  auto all = DecodeAll("calvane", {*empty, *full});  // the decoder checks the texts' own order
  auto& f = all[0];
  EXPECT_EQ(f["marker"], std::to_string(kCalvaneMarker));
  EXPECT_EQ(f["job"], "31");
  EXPECT_EQ(f["duplex"], "1");
  EXPECT_EQ(f["pps"], "4");
  EXPECT_EQ(f["copies"], "2");
  EXPECT_EQ(f["pages"], "9");
  EXPECT_EQ(f["document"], "Plan.pdf");
  EXPECT_EQ(f["server"], "Office");
  EXPECT_EQ(f["job_file"], "C:\\spool\\00031.SPL");
  EXPECT_EQ(f["intent_file"], "C:\\t\\intent.xml");
  EXPECT_EQ(f["size_ok"], "1");
  EXPECT_EQ(f["at92"], "0");
  for (const char* n : {"intent_url", "user", "acc_url", "acc_module", "acc_entry", "del_url", "del_module",
                        "del_entry", "comp_url", "comp_module", "comp_entry", "comp_program"})
    EXPECT_EQ(f[std::string(n) + "_offset"], "0") << n;

  auto& g = all[1];
  EXPECT_EQ(g["size_ok"], "1");
  EXPECT_EQ(g["document"], "Plan.pdf");
  EXPECT_EQ(g["intent_url"], "http://i/intent");
  EXPECT_EQ(g["user"], "uid");
  EXPECT_EQ(g["acc_url"], "http://a/acct");
  EXPECT_EQ(g["acc_module"], "acct.dll");
  EXPECT_EQ(g["acc_entry"], "AcctEntry");
  EXPECT_EQ(g["del_url"], "http://d/del");
  EXPECT_EQ(g["del_module"], "del.dll");
  EXPECT_EQ(g["del_entry"], "DelEntry");
  EXPECT_EQ(g["comp_url"], "http://c/done");
  EXPECT_EQ(g["comp_module"], "done.dll");
  EXPECT_EQ(g["comp_entry"], "DoneEntry");
  EXPECT_EQ(g["comp_program"], "C:\\bin\\done.exe");
}

}  // namespace jobinfo_records_test
