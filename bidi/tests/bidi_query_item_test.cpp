/*
 * Checks the life of a query item and the value inside it: the defaults after construction, the
 * clearing done by Reset, and the handover of the binary buffer when an item moves. A null text
 * argument reads as an empty string. One value holds the buffer at a time, so a moved-from item
 * must show no data, and a reset value must be able to take data again.
 */
#include "bidi/bidi_query_item.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BidiQueryItem, NullArgumentsGiveEmptyStringsAndAFreshValue) {
  BidiQueryItem item(nullptr, nullptr);
  EXPECT_EQ(item.oid, "");
  EXPECT_EQ(item.attributeName, u"");
  EXPECT_EQ(item.textEncoding, kBidiRawBytes);
  EXPECT_EQ(item.value.status, kBidiNotAsked);
  EXPECT_EQ(item.value.type, kBidiNone);
  EXPECT_EQ(item.value.integer, -1);
  EXPECT_EQ(item.value.data, nullptr);
  EXPECT_EQ(item.value.dataLength, 0u);
  EXPECT_EQ(item.value.childCount, 0);

  BidiQueryItem named("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_EQ(named.oid, "1.3.6.1.2.1.25.3.2.1.3.1");
  EXPECT_EQ(named.attributeName, u"MODEL_NAME");
}

TEST(BidiQueryItem, ResetReleasesABinaryAnswerAndReadsAsNotAsked) {
  BidiQueryItem item("1.2", u"x");
  const BYTE bytes[] = {0x0A, 0xFF, 0x00};
  item.value.SetData(bytes, 3);
  item.value.status = kBidiAnswered;
  item.value.type = kBidiBinary;
  item.value.text = "left over";
  item.value.integer = 7;
  item.value.childCount = 4;
  ASSERT_NE(item.value.data, nullptr);
  EXPECT_EQ(item.value.data[1], 0xFF);

  // The text, the integer 7 and the child count 4 are set beforehand so that a Reset which dropped
  // only the buffer would fail here. The empty reading of the integer is -1, not 0.
  item.value.Reset();
  EXPECT_EQ(item.value.status, kBidiNotAsked);
  EXPECT_EQ(item.value.type, kBidiNone);
  EXPECT_EQ(item.value.integer, -1);
  EXPECT_EQ(item.value.childCount, 0);
  EXPECT_EQ(item.value.text, "");
  EXPECT_EQ(item.value.data, nullptr);
  EXPECT_EQ(item.value.dataLength, 0u);
  // A reset value can be reused and reset again.
  item.value.SetData(bytes, 2);
  item.value.Reset();
  EXPECT_EQ(item.value.data, nullptr);
}

TEST(BidiQueryItem, MovedItemsKeepTheirAnswerOnce) {
  std::vector<BidiQueryItem> items;
  items.emplace_back("1.3.6.1.2.1.1.1.0", u"sysDescr");
  const BYTE bytes[] = {1, 2, 3};
  items[0].value.SetData(bytes, 3);
  items[0].value.type = kBidiBinary;
  items.emplace_back("1.2", nullptr);  // grows the array: the first item moves
  ASSERT_NE(items[0].value.data, nullptr);
  EXPECT_EQ(items[0].value.dataLength, 3u);
  EXPECT_EQ(items[0].value.data[2], 3);
  EXPECT_EQ(items[0].attributeName, u"sysDescr");
  // The source must lose its pointer and its type, or two items would refer to one buffer.
  BidiQueryItem taken = std::move(items[0]);
  EXPECT_EQ(items[0].value.data, nullptr);
  EXPECT_EQ(items[0].value.type, kBidiNone);
  EXPECT_EQ(taken.value.dataLength, 3u);
}
