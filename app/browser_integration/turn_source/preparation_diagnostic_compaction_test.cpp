#include "app/browser_integration/turn_source/preparation_diagnostic_compaction.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/browser_integration/turn_source/turn_source_json.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::size_t bytesOf(const JsonObject& object) { return *turnSourceJsonBytes(Json(object)); }

JsonObject diagnosticOfAbout(std::size_t bytes) {
  return {{"status", "needsDiagnosis"}, {"reason", "chromeNotRunning"}, {"padding", std::string(bytes, 'p')}};
}

TEST(PreparationDiagnosticCompactionTest, AFittingDiagnosticComesBackStampedUnlessForced) {
  const auto diagnostic = diagnosticOfAbout(450);
  auto stamped = diagnostic;
  stamped.insert_or_assign("diagnosticTiming", "atCompanionExpansion");

  EXPECT_EQ(compactPreparationDiagnostic(diagnostic, 8192, "preparationDiagnosticTooLarge", false), stamped);

  const auto forced = compactPreparationDiagnostic(diagnostic, 8192, "preparationDiagnosticTooLarge", true);
  EXPECT_EQ(forced.at("diagnosticDetailsOmitted"), Json(true));
  EXPECT_EQ(forced.at("diagnosticOriginalBytes"), Json(static_cast<std::int64_t>(bytesOf(stamped))));
  EXPECT_EQ(forced.at("diagnosticOmissionReason"), Json("preparationDiagnosticTooLarge"));
  EXPECT_FALSE(forced.contains("padding"));
}

TEST(PreparationDiagnosticCompactionTest, StatusAndReasonFallBackWhenMissingOrTooLong) {
  struct Case {
    JsonObject diagnostic;
    std::string status;
    std::string reason;
  };
  const Case cases[] = {
      {{{"status", std::string(129, 's')}, {"reason", "r"}}, "needsDiagnosis", "r"},
      {{{"status", std::string(128, 's')}}, std::string(128, 's'), "omitted"},
      {{{"status", "failed"}, {"reason", std::string(513, 'r')}}, "failed", "omitted"},
      {{{"status", 7}, {"reason", std::string(512, 'r')}}, "needsDiagnosis", std::string(512, 'r')},
  };
  for (const auto& [diagnostic, status, reason] : cases) {
    const auto compact = compactPreparationDiagnostic(diagnostic, 8192, "omitted", true);
    EXPECT_EQ(compact.at("status"), Json(status));
    EXPECT_EQ(compact.at("reason"), Json(reason));
    EXPECT_EQ(compact.at("decisionRequired"), Json(true));
  }
}

TEST(PreparationDiagnosticCompactionTest, KeptFieldsAreLiftedFromDetailsAndPromotedFromItsSource) {
  const JsonObject diagnostic{
      {"status", "failed"},
      {"details",
       JsonObject{{"code", "E42"},
                  {"source", JsonObject{{"installation", JsonObject{{"status", "installed"},
                                                                    {"profile", "Default"},
                                                                    {"version", "120.0"},
                                                                    {"reason", "ok"}}}}}}}};
  const auto compact = compactPreparationDiagnostic(diagnostic, 8192, "omitted", true);
  EXPECT_EQ(compact.at("code"), Json("E42"));
  EXPECT_EQ(compact.at("installation").find("version")->ifString() != nullptr, true);
}

TEST(PreparationDiagnosticCompactionTest, IncompleteInstallationEvidenceIsMarkedNotCarried) {
  const JsonObject diagnostic{
      {"status", "failed"},
      {"installation", JsonObject{{"status", "installed"}, {"profile", "Default"}, {"version", "120.0"}}},
      {"installationProfile", JsonObject{{"status", "s"}, {"scope", "x"}, {"displayName", "d"}, {"selectionBasis", 3}}}};
  const auto compact = compactPreparationDiagnostic(diagnostic, 8192, "omitted", true);
  EXPECT_FALSE(compact.contains("installation"));
  EXPECT_EQ(compact.at("installationEvidenceOmittedForBudget"), Json(true));
  EXPECT_FALSE(compact.contains("installationProfile"));
  EXPECT_EQ(compact.at("installationProfileOmittedForBudget"), Json(true));
}

TEST(PreparationDiagnosticCompactionTest, RelatedPathsKeepEachPathThatStillFitsInOrder) {
  JsonArray paths;
  for (int index = 0; index < 50; ++index) paths.emplace_back(std::string(index == 49 ? 10 : 300, 'a' + index % 26));
  const JsonObject diagnostic{{"status", "failed"},
                              {"installationDiagnostic", JsonObject{{"stage", "locate"}, {"relatedPaths", paths}}}};
  const auto compact = compactPreparationDiagnostic(diagnostic, 4096, "omitted", true);
  const auto& trimmed = compact.at("installationDiagnostic");
  const auto& kept = *trimmed.find("relatedPaths")->ifArray();
  ASSERT_GT(kept.size(), 1U);
  ASSERT_LT(kept.size(), 50U);
  // The short last path follows longer ones that were skipped.
  EXPECT_EQ(kept.back(), paths.back());
  EXPECT_EQ(*trimmed.find("relatedPathsOmittedForBudget"), Json(static_cast<std::int64_t>(50 - kept.size())));
  EXPECT_LE(bytesOf(compact), 4096U);
}

TEST(PreparationDiagnosticCompactionTest, AnOverlongErrorDescriptionIsSummarizedNotDropped) {
  const JsonObject diagnostic{
      {"status", "failed"},
      {"installationDiagnostic",
       JsonObject{{"errors", JsonArray{JsonObject{{"domain", "posix"}, {"code", 2}, {"description", std::string(10000, 'd')}},
                                       JsonObject{{"domain", "posix"}, {"description", "no code"}}}}}}};
  const auto compact = compactPreparationDiagnostic(diagnostic, 4096, "omitted", true);
  const auto& trimmed = compact.at("installationDiagnostic");
  const auto& errors = *trimmed.find("errors")->ifArray();
  ASSERT_EQ(errors.size(), 1U);
  const auto description = errors[0].findString("description")->size();
  EXPECT_TRUE(description == 256 || description == 64 || description == 0) << description;
  EXPECT_EQ(*errors[0].find("descriptionTruncated"), Json(true));
  EXPECT_EQ(*trimmed.find("errorDescriptionsSummarizedForBudget"), Json(true));
  EXPECT_EQ(*trimmed.find("errorsOmittedForBudget"), Json(1));
  EXPECT_EQ(*trimmed.find("underlyingErrorsTruncated"), Json(true));
}

TEST(PreparationDiagnosticCompactionTest, HeavyKeysAnywhereInDetailsAreReplacedByMarkers) {
  const JsonObject details{
      {"candidates", JsonArray{1, 2}},
      {"nested", JsonObject{{"mappingDiagnostic", JsonObject{}}, {"message", std::string(200, 'm')}}},
      {"list", JsonArray{JsonObject{{"windowMetadata", "x"}, {"kept", 1}}, 5}}};
  const JsonObject expected{
      {"candidatesOmittedForBudget", true},
      {"nested", JsonObject{{"mappingDiagnosticOmittedForBudget", true},
                            {"message", std::string(128, 'm')},
                            {"messageTruncatedForBudget", true}}},
      {"list", JsonArray{JsonObject{{"windowMetadataOmittedForBudget", true}, {"kept", 1}}, 5}}};
  EXPECT_EQ(compactDiagnosticDetails(details, 128), expected);
}

TEST(PreparationDiagnosticCompactionTest, MarkersAddedLastMakeRoomByRemovingTheDiagnosticLast) {
  // Under 512 bytes only the installation diagnostic (placed with the smaller reserve) can be carried;
  // the markers that follow it can push the object over, and then it goes, named by its marker.
  const JsonObject diagnostic{{"status", "failed"},
                              {"reason", "chromeNotRunning"},
                              {"installationDiagnostic", JsonObject{{"stage", "locate"}}},
                              {"details", JsonObject{{"message", "m"}}},
                              {"uncertainty", "u"}};
  bool removed = false;
  for (std::size_t budget = 200; budget < 512; ++budget) {
    SCOPED_TRACE(budget);
    const auto compact = compactPreparationDiagnostic(diagnostic, budget, "omitted", true);
    const bool carriesDiagnostic = compact.contains("installationDiagnostic");
    if (carriesDiagnostic) {
      EXPECT_LE(bytesOf(compact), budget);
    }
    EXPECT_TRUE(compact.contains("failureDetailsOmittedForBudget"));
    EXPECT_TRUE(compact.contains("uncertaintyOmittedForBudget"));
    if (!carriesDiagnostic && compact.contains("installationDiagnosticOmittedForBudget")) {
      removed = removed || bytesOf(compact) > budget - 128;
    }
  }
  EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace wayfern
