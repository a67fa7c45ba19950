// The strict scan as other subsystems call it: over any bytes, from a position, with their own limits.
#include <gtest/gtest.h>

#include <string>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

namespace wayfern {
namespace {

using ScanFailure = VadedProtocolFailure;

// The limits another subsystem scans response bodies with.
constexpr VadedJSONScanLimits kBodyLimits{64, 100'000};

std::expected<std::size_t, ScanFailure> scan(std::string_view bytes, std::size_t position = 0,
                                         VadedJSONScanLimits limits = kBodyLimits) {
  return VadedJSONLCodec::scanStrictJSONValue(bytes, position, limits);
}

TEST(VadedStrictJSONScan, ReportsWhereTheValueEnds) {
  struct Case {
    std::string bytes;
    std::size_t position;
    std::size_t end;
  };
  const Case cases[] = {
      {R"(xx{"a":[1,2]} tail)", 2, 13},
      {"true", 0, 4},
      {"nullx", 0, 4},  // what may follow is the caller's rule
      {"12 34", 0, 2},
      {"12 34", 3, 5},
      {"-1.5e3]", 0, 6},
      {R"("a\"b",)", 0, 6},
      {"[ 1 , { } ]  ", 0, 11},
  };
  for (const Case& example : cases) {
    const auto end = scan(example.bytes, example.position);
    ASSERT_TRUE(end) << example.bytes << ": " << end.error().plainText();
    EXPECT_EQ(*end, example.end) << example.bytes;
  }
}

TEST(VadedStrictJSONScan, RefusesWhatTheLineDecoderRefuses) {
  struct Case {
    std::string bytes;
    ScanFailure expected;
  };
  const Case cases[] = {
      {" 1", ScanFailure::invalidJSON()},  // no whitespace is skipped before the value
      {"", ScanFailure::invalidJSON()},
      {"tru", ScanFailure::invalidJSON()},
      {"[1,]", ScanFailure::invalidJSON()},
      {R"({"a":1,"a":2})", ScanFailure::duplicateObjectKey()},
      {"\"\xff\"", ScanFailure::invalidUTF8()},
      {"{\"\xe0\x80\x80\":1}", ScanFailure::invalidUTF8()},
      {"\"\xf4\x90\x80\x80\"", ScanFailure::invalidUTF8()},
      {"-\xed\xa0\x80", ScanFailure::invalidUTF8()},
      {std::string(65, '[') + "1" + std::string(65, ']'), ScanFailure::maximumDepthExceeded(64)},
  };
  for (const Case& example : cases) {
    EXPECT_EQ(scan(example.bytes), std::unexpected(example.expected)) << example.bytes;
  }
  EXPECT_EQ(scan(std::string(64, '[') + "1" + std::string(64, ']')), 129u);
}

TEST(VadedStrictJSONScan, DepthAndCountCarryAcrossCalls) {
  const VadedJSONScanLimits limits{2, 3};
  std::int64_t nodeCount = 0;
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue("[1]", 0, limits, 0, nodeCount), 3u);
  EXPECT_EQ(nodeCount, 2);
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue("[1]", 0, limits, 0, nodeCount),
            std::unexpected(ScanFailure::maximumNodeCountExceeded(3)));

  nodeCount = 0;
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue("[[]]", 0, limits, 1, nodeCount), 4u);
  nodeCount = 0;
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue("[[1]]", 0, limits, 1, nodeCount),
            std::unexpected(ScanFailure::maximumDepthExceeded(2)));
}

TEST(VadedStrictJSONScan, DeepNestingNeedsNoCallStack) {
  const VadedJSONScanLimits generous{10'000'000, 10'000'000};
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue(deep, 0, generous), deep.size());
  EXPECT_EQ(VadedJSONLCodec::scanStrictJSONValue(std::string(1'000'000, '['), 0, generous),
            std::unexpected(ScanFailure::invalidJSON()));
}

}  // namespace
}  // namespace wayfern
