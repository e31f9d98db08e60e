
namespace {

TEST_F(PluginOnQueue, ResolutionsOfAPrinterSelectionQueueKeepTheirMarker) {
  object = Create();
  ASSERT_NE(object, nullptr);
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer, u"QuessaPrinter", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            DWORD(ERROR_SUCCESS));
  const std::u16string list = u"300,600";
  ASSERT_EQ(SetPrinterDataW(printer, u"JXResolution", REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(list.c_str())),
                            DWORD(list.size() * 2 + 2)),
            DWORD(ERROR_SUCCESS));
  std::vector<LONG> pairs(4, 0);
  DWORD result = 0;
  EXPECT_EQ(object->DeviceCapabilities(nullptr, printer, nullptr, DC_ENUMRESOLUTIONS, pairs.data(), nullptr, nullptr,
                                       DWORD(-1), &result),
            HRESULT(0x4DC01));
  EXPECT_EQ(result, 2u);
  EXPECT_EQ(pairs, (std::vector<LONG>{300, 300, 600, 600}));
  // Other queues: the plug-in claims nothing.
  DWORD zero = 0;
  SetPrinterDataW(printer, u"QuessaPrinter", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
  EXPECT_EQ(object->DeviceCapabilities(nullptr, printer, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr, nullptr, 3,
                                       &result),
            S_OK);
  EXPECT_EQ(result, 0u);
}

}  // namespace
