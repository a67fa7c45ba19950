#include "app/agent_tools/image_generation/transport/image_transfer_evidence.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace wayfern {
namespace {

using namespace std::chrono_literals;

struct StageCase {
  std::string name;
  ImageTransferCounts counts;
  std::string_view stage;
};

class ImageTransferStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(ImageTransferStages, SayHowFarTheTransferGot) {
  EXPECT_EQ(imageTransferStage(GetParam().counts), GetParam().stage);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ImageTransferStages,
    ::testing::Values(
        StageCase{"NothingSent", {.sentBytes = 0, .expectedSendBytes = 10}, "requestDispatched"},
        StageCase{"PartSent", {.sentBytes = 4, .expectedSendBytes = 10}, "uploading"},
        StageCase{"SentWithoutKnownSize", {.sentBytes = 4, .expectedSendBytes = -1}, "uploading"},
        StageCase{"AllSent", {.sentBytes = 10, .expectedSendBytes = 10}, "waitingForResponse"},
        StageCase{"NoBodyAtAll", {.sentBytes = 0, .expectedSendBytes = 0}, "requestDispatched"},
        StageCase{"HeadersCame", {.httpStatus = 502, .sentBytes = 4, .expectedSendBytes = 10}, "receivingResponse"}),
    [](const auto& tested) { return tested.param.name; });

TEST(ImageTransferEvidence, ListsWhatIsKnownAndLeavesOutWhatIsNot) {
  const ImageTransferCounts counts{.sentBytes = 3, .deliveredBytes = 5, .networkReceivedBytes = 9, .elapsed = 1999ms};
  const foundation::JsonObject expected{
      {"stage", "uploading"},          {"errorDomain", "URLLoading"}, {"elapsedMilliseconds", 1999},
      {"bytesSent", 3},                {"bytesReceived", 9},          {"bytesDeliveredToApp", 5},
      {"responseHeadersReceived", false}, {"transportDescription", "The network connection was lost."}};
  EXPECT_EQ(imageTransferEvidence(counts, {{"URLLoading", -1005}}), expected);
}

TEST(ImageTransferEvidence, ListsAtMostFourUnderlyingErrorsAndNeverANegativeTime) {
  const ImageTransferCounts counts{.httpStatus = 200, .expectedSendBytes = 0, .elapsed = -5ms};
  const std::vector<ImageTransferError> chain{{"libcurl", 56}, {"POSIX", 104}, {"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  const foundation::JsonObject evidence = imageTransferEvidence(counts, chain);
  EXPECT_EQ(*findMember(evidence, "elapsedMilliseconds"), foundation::Json(0));
  EXPECT_EQ(*findMember(evidence, "httpStatus"), foundation::Json(200));
  EXPECT_EQ(*findMember(evidence, "bytesExpectedToSend"), foundation::Json(0));
  EXPECT_EQ(findMember(evidence, "transportDescription"), nullptr);
  const foundation::Json listed(foundation::JsonArray{foundation::JsonObject{{"domain", "POSIX"}, {"code", 104}},
                                             foundation::JsonObject{{"domain", "a"}, {"code", 1}},
                                             foundation::JsonObject{{"domain", "b"}, {"code", 2}},
                                             foundation::JsonObject{{"domain", "c"}, {"code", 3}}});
  EXPECT_EQ(*findMember(evidence, "underlyingErrors"), listed);
}

TEST(ImageTransferEvidence, DescribesPosixErrorsByTheirSystemText) {
  EXPECT_EQ(imageTransferErrorDescription({"POSIX", ENOENT}), std::string(std::strerror(ENOENT)));
  EXPECT_EQ(imageTransferErrorDescription({"libcurl", 7}), std::nullopt);
}

}  // namespace
}  // namespace wayfern
