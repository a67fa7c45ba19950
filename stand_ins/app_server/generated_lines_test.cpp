#include "stand_ins/app_server/generated_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

std::string collect(const LongLineAction& action, std::vector<std::size_t>* pieceSizes = nullptr) {
  std::string bytes;
  writeLongLine(action, [&](std::string_view piece) {
    if (pieceSizes != nullptr) pieceSizes->push_back(piece.size());
    bytes += piece;
  });
  return bytes;
}

TEST(GeneratedLines, FloodLinesHaveTheirSizeSequenceAndMethod) {
  for (const std::uint64_t lineBytes : {std::uint64_t{0}, std::uint64_t{60}, std::uint64_t{300}, std::uint64_t{4096}}) {
    const std::string line = floodLine("stand-in/flood", 12345, lineBytes);
    ASSERT_TRUE(line.ends_with('\n'));
    const std::string_view body(line.data(), line.size() - 1);
    const auto value = foundation::readJson(body);
    ASSERT_TRUE(value.has_value()) << line;
    EXPECT_EQ(*value->find("method"), Json("stand-in/flood"));
    EXPECT_EQ(*value->find("params")->find("sequence"), Json(12345));
    const std::size_t unpadded = floodLine("stand-in/flood", 12345, 0).size() - 1;
    EXPECT_EQ(body.size(), std::max<std::size_t>(lineBytes, unpadded)) << lineBytes;
  }
}

TEST(GeneratedLines, FloodLinesCanNameAThreadAndKeepTheirSize) {
  const std::string line = floodLine("item/agentMessage/delta", 7, 300, "thr_\"1");
  ASSERT_EQ(line.size(), 301u);
  const auto value = foundation::readJson(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(value.has_value()) << line;
  EXPECT_EQ(*value->find("params")->find("threadId"), Json("thr_\"1"));
  EXPECT_EQ(*value->find("params")->find("sequence"), Json(7));
}

TEST(GeneratedLines, MethodsAreWrittenAsJSONStrings) {
  const std::string line = floodLine("a\"b\\c", 0, 0);
  const auto value = foundation::readJson(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value->find("method"), Json("a\"b\\c"));
}

TEST(GeneratedLines, LongLinesHaveExactlyTheirLengthAndArriveInBoundedPieces) {
  std::vector<std::size_t> pieces;
  const std::string filler = collect({200'000, std::nullopt, true}, &pieces);
  EXPECT_EQ(filler, std::string(200'000, 'x') + "\n");
  for (const auto size : pieces) EXPECT_LE(size, 64u * 1024);

  EXPECT_EQ(collect({5, std::nullopt, false}), "xxxxx");
  EXPECT_EQ(collect({0, std::nullopt, true}), "\n");
}

TEST(GeneratedLines, APaddedNotificationIsValidJSONOfExactlyItsLength) {
  for (const std::uint64_t length : {shortestPaddedNotification("m"), std::uint64_t{1000}, std::uint64_t{70'000}}) {
    const std::string line = collect({length, "m", true});
    ASSERT_EQ(line.size(), length + 1);
    const auto value = foundation::readJson(std::string_view(line).substr(0, length));
    ASSERT_TRUE(value.has_value()) << length;
    EXPECT_EQ(*value->find("method"), Json("m"));
  }
  EXPECT_EQ(collect({shortestPaddedNotification("m"), "m", false}), R"({"method":"m","params":""})");
}

}  // namespace
}  // namespace stand_in
