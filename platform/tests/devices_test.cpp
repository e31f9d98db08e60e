// Device interfaces opened by path and their control codes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/devices.h"
#include "test_root.h"
#include "win32/windows.h"

namespace devices_test {

namespace {

constexpr const char16_t* kBridge = u"\\\\?\\SBP2#Vendor&Bridge#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

void Attach(const char16_t* path, const std::string& inquiry) {
  const std::string file = platform::DeviceFilePath(path);
  ASSERT_FALSE(file.empty());
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << inquiry;
}

struct Inquiry {
  SCSI_PASS_THROUGH_DIRECT request{};
  UCHAR sense[24] = {};
};

Inquiry Request(std::vector<BYTE>& data, UCHAR operation = 0x12) {
  Inquiry q;
  q.request.Length = sizeof q.request;
  q.request.CdbLength = 6;
  q.request.SenseInfoLength = sizeof q.sense;
  q.request.DataIn = SCSI_IOCTL_DATA_IN;
  q.request.DataTransferLength = ULONG(data.size());
  q.request.DataBuffer = data.data();
  q.request.SenseInfoOffset = sizeof q.request;
  q.request.Cdb[0] = operation;
  q.request.Cdb[4] = 0x20;
  return q;
}

}  // namespace

TEST(Devices, AnInquiryReadsTheDevicesDataUpToTheTransferLength) {
  tovtest::TempRoot root;
  Attach(kBridge, std::string("inquiry-data-of-the-bridge"));
  HANDLE device = CreateFileW(kBridge, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  std::vector<BYTE> data(7, 0xEE);
  Inquiry q = Request(data);
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &q, sizeof q, &q, sizeof q, &returned, nullptr));
  EXPECT_EQ(returned, DWORD(sizeof q.request));
  EXPECT_EQ(q.request.DataTransferLength, 7u);
  EXPECT_EQ(std::string(data.begin(), data.end()), "inquiry");

  // Another command, another code, a short request: refused.
  Inquiry other = Request(data, 0x28);
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &other, sizeof other, &other, sizeof other,
                               &returned, nullptr));
  EXPECT_FALSE(DeviceIoControl(device, 0x2D1400, &q, sizeof q, &q, sizeof q, &returned, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &q, 8, &q, 8, &returned, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A device is no file.
  char byte = 0;
  DWORD done = 1;
  EXPECT_FALSE(ReadFile(device, &byte, 1, &done, nullptr));
  EXPECT_EQ(done, 0u);
  CloseHandle(device);
}

TEST(Devices, OnlyAttachedDevicesOpenAndFilesTakeNoControlCodes) {
  tovtest::TempRoot root;
  EXPECT_EQ(CreateFileW(kBridge, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  Attach(kBridge, "x");
  // A device is never made by opening it.
  EXPECT_EQ(CreateFileW(u"\\\\?\\SBP2#Other", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Names that would leave the devices folder stay one file name in it.
  const std::string escaped = platform::DeviceFilePath(u"\\\\.\\..\\..\\etc");
  EXPECT_EQ(std::filesystem::path(escaped).parent_path().filename(), "devices");
  EXPECT_TRUE(platform::DeviceFilePath(u"\\\\.\\pipe\\spoolss").empty());
  EXPECT_TRUE(platform::DeviceFilePath(u"C:\\Windows").empty());

  HANDLE file = CreateFileW(u"C:\\plain.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<BYTE> data(8);
  Inquiry q = Request(data);
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_SCSI_PASS_THROUGH_DIRECT, &q, sizeof q, &q, sizeof q, &returned, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  CloseHandle(file);
}

}  // namespace devices_test
