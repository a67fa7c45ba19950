#include "app/computer_use/native_service/computer_failure_projection.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/native_service/computer_public_element_ids.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

TEST(ComputerFailureProjection, KeepsOnlyAllowedMembersAndAnError) {
  const std::pair<std::string, std::string> information[] = {
      {R"({"error":"accessibilityReadFailed","message":"m","windowId":7,"rawCode":-1})",
       R"({"error":"accessibilityReadFailed","rawCode":-1,"windowId":7})"},
      {R"({"error":"x","nextStep":"y"})", R"({"error":"x"})"},
      {R"({"error":5})", R"({"error":5})"},
      {R"("text")", R"({"error":"informationUnavailable"})"},
      {R"({"status":"failed"})", R"({"error":"informationUnavailable","status":"failed"})"},
  };
  for (const auto& [input, expected] : information) EXPECT_EQ(text(projectInformationUnavailableFailure(json(input))), expected);
  EXPECT_EQ(text(projectWindowDiscoveryFailure(json(R"({"status":"failed"})"))), R"({"error":"windowDiscoveryFailed"})");
  EXPECT_EQ(text(projectWindowDiscoveryFailure(json(R"({"error":"duplicateWindowId","windowId":4,"firstRecordIndex":1})"))),
            R"({"error":"duplicateWindowId","windowId":4})");
  EXPECT_EQ(text(projectViewImageFailure(json(R"({"error":"visionRequestTooLarge","limit":9,"x":1})"), {})),
            R"({"error":"visionRequestTooLarge","limit":9})");
  EXPECT_EQ(text(projectViewImageFailure(json(R"({"error":"e"})"), {"/a.png", "/b.png"})),
            R"({"error":"e","imagePaths":["/a.png","/b.png"]})");
  EXPECT_EQ(text(projectViewImageFailure(json("[1]"), {"/a.png"})), R"({"error":"viewImageFailed"})");
}

TEST(ComputerFailureProjection, ScanScrollShowsTheRegionInTheProgramsTerms) {
  const auto failure = json(
      R"({"error":"scrollPostActionObservationFailed","elementId":"0/4","cause":{"error":"elementUnavailable","elementId":"0/4/1","windowId":7},)"
      R"("selectedRegion":{"elementId":"0/4","role":"AXScrollArea"},"movementAttempted":true})");
  EXPECT_EQ(text(projectScanScrollFailure(failure, std::string("e9"))),
            R"({"cause":{"elementId":"e9","error":"elementUnavailable","windowId":7},"elementId":"e9","error":"scrollPostActionObservationFailed","selectedRegion":{"elementId":"e9","role":"AXScrollArea"}})");
  EXPECT_EQ(text(projectScanScrollFailure(failure, std::nullopt)),
            R"({"cause":{"error":"elementUnavailable","windowId":7},"elementId":"0/4","error":"scrollPostActionObservationFailed","selectedRegion":{"elementId":"0/4","role":"AXScrollArea"}})");
  EXPECT_EQ(text(projectScanScrollFailure(json(R"({"movementAttempted":false})"), std::nullopt)),
            R"({"error":"scanScrollFailed","status":"notAttempted"})");
  EXPECT_EQ(text(projectScanScrollFailure(json(R"({"movementAttempted":false,"status":"failed"})"), std::nullopt)),
            R"({"error":"scanScrollFailed","status":"failed"})");
  EXPECT_EQ(text(projectScanScrollFailure(json(R"({"movementAttempted":true})"), std::nullopt)), R"({"error":"scanScrollFailed"})");
  EXPECT_EQ(text(projectScanScrollFailure(json("null"), std::string("e1"))), R"({"error":"scanScrollFailed"})");
}

TEST(ComputerPublicElementIDs, RewritesIdsAtAnyDepth) {
  const auto value = json(R"({"id":"0/1","nested":{"elementId":"0/2","list":[{"id":"0/1"},{"id":5}]}})");
  const ComputerPublicElementIDs map{{"0/1", "e3"}};
  EXPECT_EQ(text(rewritePublicElementIDs(value, map, std::nullopt, true)),
            R"({"id":"e3","nested":{"list":[{"id":"e3"},{"id":5}]}})");
  EXPECT_EQ(text(rewritePublicElementIDs(value, map, std::nullopt, false)),
            R"({"id":"e3","nested":{"elementId":"0/2","list":[{"id":"e3"},{"id":5}]}})");
  EXPECT_EQ(text(rewritePublicElementIDs(value, map, std::string("e8"), true)),
            R"({"id":"e8","nested":{"elementId":"e8","list":[{"id":"e8"},{"id":5}]}})");
  EXPECT_EQ(text(rewritePublicElementIDs(json(R"("0/1")"), map, std::nullopt, true)), R"("0/1")");
}

}  // namespace
}  // namespace wayfern
