// Management requests in the transfer-data escape, byte for byte, and the
// RAW job that carries them to a device listening on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback_listener.h"
#include "platform/spooler_admin.h"
#include "pml.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& buffer, const uint8_t* cursor) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), size_t(cursor - buffer.data()));
}

// The expected bytes below are worked out by hand from the request layout:
// ESC "&b" n "W" "PML " 04 00 k <k components> type<<2 m <m value bytes>,
// n = k + m + 9.
TEST(PmlRequestTest, KindsGiveTheirRequestsByteForByte) {
  struct Case {
    const char* name;
    int kind;
    std::vector<int32_t> values;
    int count;
    std::string bytes;
  };
  const Case cases[] = {
      // The common setting 1.4.1.5.1.1, unsigned 100 / 200.
      {"101", 101, {}, 0, std::string("\x1b&b16WPML \x04\x00\x06\x01\x04\x01\x05\x01\x01\x04\x01\x64", 22)},
      {"102", 102, {}, 0, std::string("\x1b&b16WPML \x04\x00\x06\x01\x04\x01\x05\x01\x01\x04\x01\xC8", 22)},
      // Count 2 of kind 103: one request, 1.4.1.5.3.2.5 with values[1] = -60.
      {"103 of two", 103, {9, -60}, 2,
       std::string("\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x05\x08\x01\xC4", 23)},
      // Kind 105: values[0] (0: no value bytes) and values[1] (200: 00 C8).
      {"105 of two", 105, {0, 200}, 2,
       std::string("\x1b&b16WPML \x04\x00\x07\x01\x04\x01\x05\x03\x01\x07\x08\x00", 22) +
           std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x07\x08\x02\x00\xC8", 24)},
      // Kind 104: at most four requests, from values[1].
      {"104 of five", 104, {5, -200, 1, -1, 70000}, 5,
       std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x06\x08\x02\xFF\x38", 24) +
           std::string("\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x03\x06\x08\x01\x01", 23) +
           std::string("\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x04\x06\x08\x01\xFF", 23) +
           std::string("\x1b&b19WPML \x04\x00\x07\x01\x04\x01\x05\x03\x01\x07\x08\x03\x01\x11\x70", 25)},
      // Kind 112: the sign byte stays where the next byte needs it.
      {"112 of four", 112, {-129, 128, 32767, -32768}, 4,
       std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x01\x07\x08\x02\xFF\x7F", 24) +
           std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x07\x08\x02\x00\x80", 24) +
           std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x03\x07\x08\x02\x7F\xFF", 24) +
           std::string("\x1b&b18WPML \x04\x00\x07\x01\x04\x01\x05\x03\x04\x07\x08\x02\x80\x00", 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> buffer(512, 0xEE);
    uint8_t* cursor = buffer.data();
    EXPECT_EQ(AppendPmlRequests(c.kind, c.values.empty() ? nullptr : c.values.data(), c.count, &cursor,
                                buffer.data() + buffer.size()),
              1);
    EXPECT_EQ(Bytes(buffer, cursor), c.bytes);
    EXPECT_EQ(buffer[size_t(cursor - buffer.data())], 0xEE);
  }
}

TEST(PmlRequestTest, WhatDoesNotFitOrIsUnknownWritesNothing) {
  const std::string example("\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x05\x08\x01\xC4", 23);
  const int32_t values[] = {0, -60};
  // The 13-byte request part needs more than part + 10 bytes of room.
  for (auto [size, answer] : {std::pair{23, 0}, std::pair{24, 1}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> buffer(size_t(size), 0xEE);
    uint8_t* cursor = buffer.data();
    EXPECT_EQ(AppendPmlRequests(103, values, 2, &cursor, buffer.data() + buffer.size()), answer);
    EXPECT_EQ(Bytes(buffer, cursor), answer ? example : std::string());
  }
  // A batch that runs out of room keeps the requests before and answers 0.
  const int32_t two[] = {-60, -60};
  std::vector<uint8_t> buffer(40, 0xEE);
  uint8_t* cursor = buffer.data();
  EXPECT_EQ(AppendPmlRequests(105, two, 2, &cursor, buffer.data() + buffer.size()), 0);
  EXPECT_EQ(Bytes(buffer, cursor),
            std::string("\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x01\x07\x08\x01\xC4", 23));

  struct Refused {
    const char* name;
    int kind;
    const int32_t* values;
    int count;
    bool nullCursor;
  };
  const Refused refused[] = {{"unknown kind", 106, values, 2, false},
                             {"values missing", 105, nullptr, 1, false},
                             {"no cursor", 105, values, 2, true}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> room(64, 0xEE);
    uint8_t* at = room.data();
    EXPECT_EQ(AppendPmlRequests(r.kind, r.values, r.count, r.nullCursor ? nullptr : &at, room.data() + room.size()),
              0);
    EXPECT_EQ(at, room.data());
    EXPECT_EQ(room[0], 0xEE);
  }
  uint8_t one = 0;
  uint8_t* at = &one;
  EXPECT_EQ(AppendPmlRequests(101, nullptr, 0, &at, &one), 0);  // the cursor is not below the end
}

class RawJobTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"IP_device");
  }
  void SetUp() override {
    ASSERT_TRUE(listener_.ok());
    ASSERT_EQ(platform::AddTcpPort(u"IP_device", u"127.0.0.1", DWORD(listener_.port())), DWORD(ERROR_SUCCESS));
    tovtest::QueueTest::SetUp();
  }
  void TearDown() override { listener_.Release(); }
  tovtest::LoopbackListener listener_;
};

TEST_F(RawJobTest, TheRequestsReachTheDeviceUnchanged) {
  std::vector<uint8_t> buffer(256);
  uint8_t* cursor = buffer.data();
  const int32_t values[] = {-60, 0, 200, -200};
  ASSERT_EQ(AppendPmlRequests(112, values, 4, &cursor, buffer.data() + buffer.size()), 1);
  const std::string sent = Bytes(buffer, cursor);
  ASSERT_EQ(SendRawJob(u"Office", buffer.data(), cursor, u"Alignment selections"), 1);
  ASSERT_TRUE(listener_.WaitForClientEnd());
  EXPECT_EQ(listener_.Received(), sent);
  EXPECT_EQ(listener_.Accepted(), 1);

  // Nothing to send, no queue name or an unknown queue: no job.
  EXPECT_EQ(SendRawJob(u"Office", buffer.data(), buffer.data(), nullptr), 0);
  EXPECT_EQ(SendRawJob(nullptr, buffer.data(), cursor, nullptr), 0);
  EXPECT_EQ(SendRawJob(u"No Such Queue", buffer.data(), cursor, nullptr), 0);
  EXPECT_EQ(listener_.Accepted(), 1);
}

}  // namespace
