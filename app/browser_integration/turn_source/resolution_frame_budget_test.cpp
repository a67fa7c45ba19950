#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser_integration/turn_source/turn_source_json.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::size_t frameBytesOf(const JsonObject& object) { return *turnSourceJsonBytes(Json(object)); }

JsonArray numbers(int count) {
  JsonArray list;
  for (int index = 0; index < count; ++index) list.emplace_back(4194304 + index);
  return list;
}

// An observed evidence whose members are small unless a test makes one large.
JsonObject evidence() {
  return {{"status", "observed"},
          {"title", "Inbox"},
          {"url", "https://example.test/inbox"},
          {"nativeWindow", JsonObject{{"status", "observed"}, {"title", "Inbox - Chromium"}}},
          {"mappingDiagnostic", JsonObject{{"reasons", JsonArray{"duplicateWindowURL"}},
                                           {"urlAttributeReads", JsonArray{}},
                                           {"windowIdentifierReads", JsonArray{}},
                                           {"missingObservationWindowIDs", JsonArray{}},
                                           {"emptyURLWindowIDs", JsonArray{}},
                                           {"matchingURLWindowIDs", JsonArray{}}}},
          {"urlUniqueInProcess", false},
          {"geometryGroup", "4194304:0.0:0.0:800.0:600.0"},
          {"urlUniqueInGeometryGroup", true}};
}

JsonObject context(JsonObject windowEvidence) {
  return {{"kind", "companion"},
          {"activationId", "6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f"},
          {"windowId", 4194307},
          {"processId", 4242},
          {"applicationDisplayName", "Chromium"},
          {"bundleIdentifier", "com.google.Chrome"},
          {"chromeWindowEvidence", std::move(windowEvidence)}};
}

JsonObject available(JsonObject source) { return {{"status", "available"}, {"source", std::move(source)}}; }

JsonObject& diagnosticOf(JsonObject& windowEvidence) {
  return *windowEvidence.at("mappingDiagnostic").ifObject();
}

JsonArray reasonsOf(const JsonObject& resolution) {
  return *resolution.at("source").find("chromeWindowEvidence")->find("mappingDiagnostic")->find("reasons")->ifArray();
}

TEST(ResolutionFrameBudgetTest, AResolutionOfTheLimitPassesAndOneByteMoreIsReduced) {
  auto source = context(evidence());
  source.insert_or_assign("connectionPreparation", JsonObject{{"status", "failed"}});
  auto resolution = available(source);
  const auto base = frameBytesOf(resolution);
  source.insert_or_assign("applicationDisplayName", std::string(8 + kTurnSourceFrameByteLimit - base, 'n'));
  resolution = available(source);
  ASSERT_EQ(frameBytesOf(resolution), kTurnSourceFrameByteLimit);
  EXPECT_EQ(fitResolutionToFrameBudget(resolution), resolution);

  source.insert_or_assign("applicationDisplayName", std::string(9 + kTurnSourceFrameByteLimit - base, 'n'));
  const auto reduced = fitResolutionToFrameBudget(available(source));
  ASSERT_TRUE(reduced);
  const auto& preparation = *reduced->at("source").find("connectionPreparation");
  EXPECT_EQ(*preparation.find("diagnosticOmissionReason"), Json("diagnosticOmittedForFrameBudget"));
  // The base members reach the frame unchanged.
  EXPECT_EQ(*reduced->at("source").find("applicationDisplayName"), source.at("applicationDisplayName"));
}

TEST(ResolutionFrameBudgetTest, EachStepRunsOnlyWhenTheEarlierOnesDidNotSuffice) {
  struct Case {
    const char* name;
    void (*enlarge)(JsonObject&);
    std::vector<std::string> addedReasons;
  };
  const Case cases[] = {
      {"url reads",
       [](JsonObject& windowEvidence) { diagnosticOf(windowEvidence)["urlAttributeReads"] = JsonArray(9000, Json(1)); },
       {"urlAttributeReadsOmittedForFrameBudget"}},
      {"window ids",
       [](JsonObject& windowEvidence) { diagnosticOf(windowEvidence)["matchingURLWindowIDs"] = numbers(2000); },
       {"urlAttributeReadsOmittedForFrameBudget", "diagnosticWindowIDsOmittedForFrameBudget"}},
      {"native title",
       [](JsonObject& windowEvidence) {
         (*windowEvidence.at("nativeWindow").ifObject())["title"] = std::string(17000, 't');
       },
       {"urlAttributeReadsOmittedForFrameBudget", "diagnosticWindowIDsOmittedForFrameBudget"}},
      {"geometry group",
       [](JsonObject& windowEvidence) { windowEvidence["geometryGroup"] = std::string(17000, 'g'); },
       {"urlAttributeReadsOmittedForFrameBudget", "diagnosticWindowIDsOmittedForFrameBudget",
        "geometryGroupOmittedForFrameBudget"}},
  };
  for (const auto& [name, enlarge, addedReasons] : cases) {
    SCOPED_TRACE(name);
    auto windowEvidence = evidence();
    enlarge(windowEvidence);
    const auto reduced = fitResolutionToFrameBudget(available(context(windowEvidence)));
    ASSERT_TRUE(reduced);
    EXPECT_LE(frameBytesOf(*reduced), kTurnSourceFrameByteLimit);
    JsonArray expected{"duplicateWindowURL"};
    for (const auto& reason : addedReasons) expected.emplace_back(reason);
    EXPECT_EQ(reasonsOf(*reduced), expected);
    const auto& reducedEvidence = *reduced->at("source").find("chromeWindowEvidence");
    // Step 6 runs before the geometry group is dropped.
    const bool titleDropped = std::string(name) == "native title" || std::string(name) == "geometry group";
    EXPECT_EQ(reducedEvidence.find("nativeWindow")->find("titleUnavailableReason") != nullptr, titleDropped);
  }
}

TEST(ResolutionFrameBudgetTest, DroppingTheGeometryGroupClearsItsUniquenessAndKeepsANativeWindowWithoutTitle) {
  auto windowEvidence = evidence();
  windowEvidence["nativeWindow"] = JsonObject{{"status", "observed"}};
  windowEvidence["geometryGroup"] = std::string(17000, 'g');
  const auto reduced = fitResolutionToFrameBudget(available(context(windowEvidence)));
  ASSERT_TRUE(reduced);
  const auto& reducedEvidence = *reduced->at("source").find("chromeWindowEvidence")->ifObject();
  EXPECT_FALSE(reducedEvidence.contains("geometryGroup"));
  EXPECT_FALSE(reducedEvidence.contains("urlUniqueInGeometryGroup"));
  EXPECT_EQ(reducedEvidence.at("urlUniqueInProcess"), Json(false));
  EXPECT_EQ(reducedEvidence.at("nativeWindow"), Json(JsonObject{{"status", "observed"}}));
}

TEST(ResolutionFrameBudgetTest, EvidenceTooLargeForEveryStepBecomesAStatusAlone) {
  auto windowEvidence = evidence();
  windowEvidence["title"] = std::string(17000, 't');
  const auto reduced = fitResolutionToFrameBudget(available(context(windowEvidence)));
  ASSERT_TRUE(reduced);
  EXPECT_EQ(*reduced->at("source").find("chromeWindowEvidence"),
            Json(JsonObject{{"status", "windowMetadataExceedsContextFrameBudget"}}));
}

TEST(ResolutionFrameBudgetTest, WhatCannotBeReducedIsAnInvalidFrame) {
  const auto invalidFrame = BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::invalidFrame);
  auto oversizedBase = context(evidence());
  oversizedBase["applicationDisplayName"] = std::string(17000, 'n');
  const JsonObject cases[] = {
      {{"status", "unavailable"}, {"reason", std::string(17000, 'r')}},
      available(oversizedBase),
      {{"status", "available"}, {"source", JsonObject{{"padding", std::string(17000, 'p')}}}},
  };
  for (const auto& resolution : cases) EXPECT_EQ(fitResolutionToFrameBudget(resolution), std::unexpected(invalidFrame));
}

TEST(ResolutionFrameBudgetTest, AFittingContextIsEncodedAloneWithSortedKeys) {
  const auto text = encodeSourceContext(context(evidence()));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, *turnSourceJsonText(Json(context(evidence()))));
  EXPECT_EQ(text->rfind("{\"activationId\":", 0), 0U);
}

}  // namespace
}  // namespace wayfern
