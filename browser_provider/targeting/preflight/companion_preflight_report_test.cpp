#include "browser_provider/targeting/preflight/companion_preflight_report.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json decodedReport(const std::string& text) { return Json(decodeBrowserProgramJSON(text).value()); }

TEST(CompanionPreflightReport, AReportThatFitsIsWrittenUnchanged) {
  const Json report = JsonObject{{"status", "ready"}, {"windows", JsonArray{1, 2}}};
  EXPECT_EQ(encodeCompanionPreflightReport(report).value(), encodedData(report).value());
}

TEST(CompanionPreflightReport, BulkyWindowsGoFirstWithTheirCount) {
  JsonArray windows;
  for (int i = 0; i < 700; ++i) windows.push_back(JsonObject{{"title", std::string(90, 'w')}, {"id", i}});
  const Json report = JsonObject{{"status", "needsDiagnosis"},
                                 {"windows", windows},
                                 {"message", std::string(300, 'm')},
                                 {"preparedBrowserWindow", JsonObject{{"windows", JsonArray{1}}}}};
  const auto original = encodedData(report)->size();
  const auto encoded = encodeCompanionPreflightReport(report);
  ASSERT_TRUE(encoded);
  EXPECT_LT(encoded->size(), kCompanionPreflightResponseBudget);
  EXPECT_EQ(decodedReport(*encoded), Json(JsonObject{{"status", "needsDiagnosis"},
                                                     {"windows", JsonArray{}},
                                                     {"windowsOmittedForBudget", 700},
                                                     {"message", std::string(300, 'm')},
                                                     {"preparedBrowserWindow", JsonObject{{"windows", JsonArray{1}}}},
                                                     {"diagnosticDetailsOmitted", true},
                                                     {"diagnosticOriginalBytes", static_cast<std::int64_t>(original)},
                                                     {"diagnosticOmissionReason", "companionPreflightResponseBudget"}}));
}

TEST(CompanionPreflightReport, LevelsOmitTruncateAndCondense) {
  const std::string longMessage = "\u00e9" + std::string(298, 'm');  // 300 bytes, 299 characters
  const Json value = JsonObject{{"windows", JsonObject{{"a", 1}}},
                                {"message", longMessage},
                                {"installation", JsonObject{{"message", longMessage}}},
                                {"unavailableConnections", JsonArray{}}};
  const Json level0 = reduceCompanionPreflightValue(value, 0);
  EXPECT_EQ(level0.find("windows"), nullptr);
  EXPECT_EQ(*level0.find("windowsOmittedForBudget"), Json(true));
  EXPECT_EQ(*level0.findString("message"), longMessage);

  const Json level1 = reduceCompanionPreflightValue(value, 1);
  EXPECT_EQ(*level1.find("unavailableConnectionDetailsOmittedForBudget"), Json(true));

  const Json level3 = reduceCompanionPreflightValue(value, 3);
  EXPECT_EQ(*level3.findString("message"), "\u00e9" + std::string(63, 'm'));
  EXPECT_EQ(*level3.find("messageTruncatedForBudget"), Json(true));
  EXPECT_EQ(*level3.find("messageOriginalBytes"), Json(300));
  EXPECT_EQ(*level3.find("installation"), *value.find("installation"));

  const Json connection = JsonObject{{"reason", "x"},
                                     {"details", JsonObject{{"windowInspections", JsonArray{1, 2}},
                                                            {"evidence", std::string(257, 'e')},
                                                            {"candidates", nullptr}}}};
  EXPECT_EQ(condenseConnectionDetails(connection),
            Json(JsonObject{{"reason", "x"},
                            {"details", JsonObject{{"windowInspectionsOmittedForBudget", 2},
                                                   {"evidence", std::string(64, 'e')},
                                                   {"evidenceTruncatedForBudget", true},
                                                   {"candidatesOmittedForBudget", true}}}}));
  EXPECT_TRUE(isOmittedAtBudgetLevel("attemptedPath", 5));
  EXPECT_FALSE(isOmittedAtBudgetLevel("attemptedPath", 4));
}

TEST(CompanionPreflightReport, EssentialEvidenceBeyondTheBudgetIsAFailure) {
  const Json report = JsonObject{{"installation", JsonObject{{"profile", std::string(70'000, 'p')}}}};
  EXPECT_EQ(encodeCompanionPreflightReport(report),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation(
                "companion preflight essential evidence exceeds response budget")));
}

TEST(CompanionPreflightReport, TheInputIsOneLineOfAtMostSixteenKiB) {
  const auto readFrom = [](const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    auto value = readCompanionPreflightInput(ends[0]);
    char rest[8];
    const auto left = ::read(ends[0], rest, sizeof rest);
    ::close(ends[0]);
    return std::pair{std::move(value), left};
  };
  const std::string padded = "\"" + std::string(16'382, 'a') + "\"";
  const auto [whole, afterLine] = readFrom(padded + "\n{}");
  EXPECT_EQ(whole, BrowserProgramJSONValue(Json(std::string(16'382, 'a'))));
  EXPECT_EQ(afterLine, 2);  // the bytes after the line feed stay unread
  const auto [tooLong, unused] = readFrom(padded + " ");
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(std::get<BrowserProgramFailure>(tooLong.error()),
            BrowserProgramFailure::workerProtocolViolation("companion preflight input exceeds 16 KiB"));
  const auto [notJSON, none] = readFrom("");
  ASSERT_FALSE(notJSON);
  EXPECT_TRUE(std::holds_alternative<CompanionPreflightInputNotJSON>(notJSON.error()));
}

}  // namespace
}  // namespace browser_provider
