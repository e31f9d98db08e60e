#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "bidi/data_collection_readout.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/windows.h"

namespace data_map_readout_test {

namespace {

// A collection of the test's own answers, behaving as the data-map library's.
class AnswerCollection final : public IUdmDataCollection {
 public:
  ~AnswerCollection() {
    for (auto& [n, v] : values_) VariantClear(&v);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetValue(const OLECHAR* name, VARIANT* value, LONG) override {
    asked.push_back(name);
    auto it = values_.find(name);
    return it == values_.end() ? S_FALSE : VariantCopy(value, &it->second);
  }
  void Text(const std::u16string& name, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    values_[name] = v;
  }
  void Integer(const std::u16string& name, LONG n, VARTYPE vt = VT_I4) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.lVal = n;
    values_[name] = v;
  }
  std::vector<std::u16string> asked;

 private:
  std::map<std::u16string, VARIANT> values_;
};

VARIANT Bytes(std::initializer_list<BYTE> bytes) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
  SafeArrayUnaccessData(v.parray);
  return v;
}

TEST(DataMapReadout, VariantsAreStoredAsTextByType) {
  UdmAnswerMap answers;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 42;
  StoreAnswer(answers, u"i4", v);
  v.vt = VT_INT;
  v.intVal = -1;
  StoreAnswer(answers, u"int", v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"Test Laser");
  StoreAnswer(answers, u"bstr", v);
  EXPECT_EQ(v.vt, VT_EMPTY);  // cleared
  v = Bytes({0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00});
  StoreAnswer(answers, u"counter64", v);
  v = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x01});
  StoreAnswer(answers, u"counter64max", v);
  v = Bytes({0x00, 0x00, 0x01, 0x00});
  StoreAnswer(answers, u"short", v);
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  StoreAnswer(answers, u"bool", v);
  v.vt = VT_I2;
  v.iVal = 7;
  StoreAnswer(answers, u"i2", v);
  UdmAnswerMap expected = {{u"i4", u"42"},
                           {u"int", u"-1"},
                           {u"bstr", u"Test Laser"},
                           {u"counter64", u"256"},
                           {u"counter64max", u"4294967294"}};
  EXPECT_EQ(answers, expected);

  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"second");
  StoreAnswer(answers, u"bstr", v);
  EXPECT_EQ(answers[u"bstr"], u"Test Laser");  // the first answer stays
}

class DataMapFiles : public ::testing::Test {
 protected:
  // The fixture copied into the machine, as a Windows path.
  std::u16string Install(const std::string& name) {
    CreateDirectoryW(u"C:\\maps", nullptr);
    std::u16string path = u"C:\\maps\\" + platform::FromUtf8(name);
    std::filesystem::copy_file(tovtest::DataFile("udm/" + name), *platform::MapWindowsPath(path),
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  tovtest::TempRoot root_;
};

TEST_F(DataMapFiles, NamesComeFromTheProtocolsMapInDocumentOrder) {
  std::u16string path = Install("ipp_names.xml");
  std::vector<std::u16string> names;
  ASSERT_TRUE(CollectDataMapNames(names, path.c_str(), u"ipp"));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Protocol", u"MODEL_NAME", u"printer-state", u"prtMarkerSuppliesLevel"}));
  names.clear();
  ASSERT_TRUE(CollectDataMapNames(names, path.c_str(), u"OID"));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Protocol", u"NOT_IPP"}));
  names.clear();
  EXPECT_FALSE(CollectDataMapNames(names, path.c_str(), u"WS"));
  EXPECT_FALSE(CollectDataMapNames(names, u"C:\\maps\\missing.xml", u"IPP"));
  // Without any StaticDataItem nothing is read; one without a name still
  // lets the data items be read.
  EXPECT_FALSE(CollectDataMapNames(names, Install("ipp_no_static.xml").c_str(), u"IPP"));
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(CollectDataMapNames(names, Install("ipp_static_unnamed.xml").c_str(), u"IPP"));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"MODEL_NAME"}));
}

TEST_F(DataMapFiles, ReadoutByDataMapAsksEveryNameAndKeepsEarlierAnswers) {
  std::u16string path = Install("ipp_names.xml");
  AnswerCollection collection;
  collection.Text(u"Protocol", u"IPP");
  collection.Text(u"MODEL_NAME", u"Test Laser 500");
  collection.Integer(u"printer-state", 3);
  UdmAnswerMap answers = {{u"MODEL_NAME", u"Earlier Model"}};
  ASSERT_EQ(ReadCollectionByDataMap(path.c_str(), &collection, answers), S_OK);
  EXPECT_EQ(answers, (UdmAnswerMap{{u"MODEL_NAME", u"Earlier Model"}, {u"Protocol", u"IPP"}, {u"printer-state", u"3"}}));
  EXPECT_EQ(collection.asked.front(), u"cfg:Protocol");

  AnswerCollection noProtocol;
  noProtocol.Text(u"MODEL_NAME", u"x");
  UdmAnswerMap none;
  EXPECT_EQ(ReadCollectionByDataMap(path.c_str(), &noProtocol, none), E_INVALIDARG);
  AnswerCollection ws;
  ws.Text(u"cfg:Protocol", u"WS");
  EXPECT_EQ(ReadCollectionByDataMap(path.c_str(), &ws, none), E_FAIL);
  // A protocol that is not text is converted first.
  AnswerCollection numeric;
  numeric.Integer(u"Protocol", 5);
  EXPECT_EQ(ReadCollectionByDataMap(path.c_str(), &numeric, none), E_FAIL);
  EXPECT_TRUE(none.empty());
}

TEST(DataMapReadoutWsd, TheNameListHas239NamesInItsOrder) {
  const auto& names = udm_readout::WsdNames();
  ASSERT_EQ(names.size(), 239u);
  struct Case {
    size_t index;
    const char16_t* name;
  } cases[] = {
      {0, u"MODEL_NAME"},          {5, u"SERIAL_NUMBER"},        {11, u"VERSION"},
      {14, u"prtInputName1"},      {24, u"prtInputType1"},       {34, u"PRINT_CONTRACT_VERSION_MAJOR"},
      {36, u"PQ_DRAFT_RESOLUTION"}, {41, u"PQ_DRAFT_IMAGING_TECH"}, {60, u"PQ_ECONOMODE_PQMODE"},
      {61, u"PQ_CUSTOM1_SUPPORTED"}, {78, u"PQ_CUSTOM3_PQMODE"},  {79, u"PROCESS_BLACK"},
      {85, u"PC_OUTBIN1"},         {95, u"PC_OUTBIN1_ORIENTATION"}, {114, u"PC_OUTBIN10_FOLDSUPPORTED"},
      {115, u"PC_ONE_STAPLE_LEFT"}, {141, u"INK-SETTINGS-ENABLE"}, {142, u"PC_MediaSize1"},
      {183, u"PC_MediaSize42"},    {184, u"PC_JOB_STORAGE_ENCRYPTION"}, {190, u"PC_MediaType2"},
      {236, u"PC_MediaType48"},    {237, u"PC_EJA_SUPPORT"},     {238, u"PC_MixedOrientationSupport"},
  };
  for (const auto& c : cases) EXPECT_EQ(names[c.index], c.name) << c.index;
}

TEST(DataMapReadoutWsd, DefaultsFillOnlyTheMissingPrinterLanguageNames) {
  AnswerCollection collection;
  collection.Text(u"MODEL_NAME", u"WS Laser");
  collection.Text(u"PS-VERSION", u"Version 3010.107");
  collection.Integer(u"PC_EJA_SUPPORT", 2, VT_INT);
  UdmAnswerMap answers;
  ASSERT_EQ(ReadWsdCollection(&collection, answers), S_OK);
  EXPECT_EQ(collection.asked.size(), 239u);
  UdmAnswerMap expected = {{u"MODEL_NAME", u"WS Laser"},     {u"PS-VERSION", u"Version 3010.107"},
                           {u"PC_EJA_SUPPORT", u"2"},        {u"PCL-VERSION", u"Version 5.0"},
                           {u"PCLXL-VERSION", u"Version 6.0"}, {u"LANGUAGE-FAMILY", u"6"},
                           {u"DESCRIPTION", u"PCLXL"},       {u"VERSION", u"Version 6.0"}};
  EXPECT_EQ(answers, expected);

  // Defaults alone are no answer from the device.
  AnswerCollection empty;
  UdmAnswerMap defaults;
  EXPECT_EQ(ReadWsdCollection(&empty, defaults), E_FAIL);
  EXPECT_EQ(defaults.size(), 6u);
  EXPECT_EQ(std::u16string(udm_readout::WsdDefault(u"pcl-version")), u"Version 5.0");
  EXPECT_EQ(udm_readout::WsdDefault(u"MODEL_NAME"), nullptr);
}

}  // namespace

}  // namespace data_map_readout_test
