#include "platform/browser_installation/installation_error.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/testing/repeated_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/chrome_json_file.hpp"

namespace platform {
namespace {

using foundation::testing::repeatedPiece;
namespace code = installation_error_code;

InstallationError chainOf(std::size_t length) {
  auto error = installationError(code::fileReadCorruptFile);
  for (std::size_t depth = 1; depth < length; ++depth) {
    auto outer = installationError(code::fileReadUnknown);
    outer.underlying = std::make_shared<const InstallationError>(std::move(error));
    error = std::move(outer);
  }
  return error;
}

TEST(InstallationDiagnosticCapture, KeepsFourErrorsOfTheChainAndSaysWhenMoreWereCut) {
  const auto chainOfFour = chainOf(4);
  const auto chainOfFive = chainOf(5);
  const auto four = captureInstallationDiagnostic("profilePreferences", "/given", {"/a"}, &chainOfFour);
  EXPECT_EQ(four.failures.size(), 4u);
  EXPECT_FALSE(four.underlyingErrorsTruncated);
  EXPECT_EQ(four.failures.front().code, code::fileReadUnknown);
  EXPECT_EQ(four.failures.back().code, code::fileReadCorruptFile);
  const auto five = captureInstallationDiagnostic("profilePreferences", "/given", {"/a"}, &chainOfFive);
  EXPECT_EQ(five.failures.size(), 4u);
  EXPECT_TRUE(five.underlyingErrorsTruncated);
  const auto none = captureInstallationDiagnostic("profileDirectory", std::nullopt, {"/a", "/b"}, nullptr);
  EXPECT_EQ(none, (BrowserChromeInstallationDiagnostic{"profileDirectory", std::nullopt, {"/a", "/b"}, {}, false}));
}

TEST(InstallationDiagnosticCapture, CutsDescriptionsAtTwoThousandFortyEightCharacters) {
  // "e" and a combining acute accent make one character of three bytes.
  const std::string character = "e\xCC\x81";
  for (const std::size_t characters : {std::size_t{2048}, std::size_t{2049}}) {
    auto error = installationError(code::fileReadUnknown);
    error.description = repeatedPiece(character, characters);
    const auto diagnostic = captureInstallationDiagnostic("s", std::nullopt, {}, &error);
    EXPECT_EQ(diagnostic.failures[0].description, repeatedPiece(character, 2048)) << characters;
    EXPECT_EQ(diagnostic.failures[0].descriptionTruncated, characters > 2048);
  }
}

TEST(InstallationDiagnosticCapture, TheErrorsFileReplacesTheStepsPath) {
  const auto withoutPath = installationError(code::fileReadUnknown);
  EXPECT_EQ(captureInstallationDiagnostic("s", "/step", {}, &withoutPath).attemptedPath, "/step");
  const auto withPath = withFilePath(withoutPath, "/file");
  EXPECT_EQ(captureInstallationDiagnostic("s", "/step", {}, &withPath).attemptedPath, "/file");
  EXPECT_EQ(captureInstallationDiagnostic("s", std::nullopt, {}, &withPath).attemptedPath, "/file");
}

TEST(InstallationFailureClassification, NamesTheSuffixAndWhetherTheRecordIsDamaged) {
  struct Case {
    InstallationError error;
    std::string_view suffix;
    bool damage;
  };
  auto foreign = installationError(code::fileReadCorruptFile);
  foreign.domain = kPOSIXErrorDomain;
  const Case cases[] = {
      {installationError(code::fileReadNoPermission), "PermissionDenied", false},
      {installationError(code::fileReadCorruptFile), "Corrupt", true},
      {installationError(code::fileReadNoSuchFile), "Missing", true},
      {installationError(code::fileNoSuchFile), "Missing", true},
      {installationError(code::fileReadTooLarge), "ResourceLimit", false},
      {installationError(code::fileReadUnknown), "Unreadable", false},
      {foreign, "Unreadable", false},
      {installationErrorFromErrno(EACCES, "/x"), "PermissionDenied", false},
      {installationErrorFromErrno(ENOENT, "/x"), "Missing", true},
      {installationErrorFromErrno(EIO, "/x"), "Unreadable", false},
  };
  for (const auto& c : cases) {
    const auto kind = classifyInstallationFailure(c.error);
    EXPECT_EQ(kind.suffix, c.suffix) << c.error.domain << " " << c.error.code;
    EXPECT_EQ(kind.damage, c.damage) << c.error.domain << " " << c.error.code;
  }
}

TEST(InstallationEvidenceJSON, LeavesTheDiagnosticOutAndRendersAMissingPathAsNull) {
  BrowserChromeInstallationEvidence evidence{"installed", "Work", "1.0.5", "profilePreferences", std::nullopt};
  EXPECT_EQ(evidence.jsonValue(),
            foundation::Json(foundation::JsonObject{
                {"status", "installed"}, {"profile", "Work"}, {"version", "1.0.5"}, {"reason", "profilePreferences"}}));
  EXPECT_TRUE(evidence.diagnosticJSON().isNull());
  evidence.diagnostic = BrowserChromeInstallationDiagnostic{"profileDirectory", std::nullopt, {"/p"}, {}, false};
  const auto diagnostic = evidence.diagnosticJSON();
  ASSERT_NE(diagnostic.find("attemptedPath"), nullptr);
  EXPECT_TRUE(diagnostic.find("attemptedPath")->isNull());
  EXPECT_NE(diagnostic.find("errors"), nullptr);
}

TEST(ChromeJSONFileRead, ReadsOnlyAnObjectOfAtMostThirtyTwoMebibytes) {
  const foundation::testing::TemporaryDirectory directory;
  const auto file = [&](std::string_view name, std::string_view bytes) {
    foundation::testing::writeTestFile(directory.path() / name, bytes);
    return directory.path() / name;
  };
  EXPECT_EQ(readChromeJSONDictionary(file("object", R"({"a":1})"))->size(), 1u);
  for (const auto* text : {"[1]", R"("text")", "", "{"}) {
    const auto read = readChromeJSONDictionary(file("bad", text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().code, code::fileReadCorruptFile) << text;
    EXPECT_EQ(read.error().filePath, (directory.path() / "bad").string()) << text;
  }
  // A parse error carries the parser's error; an array at the top is well-formed, so it carries none.
  EXPECT_NE(readChromeJSONDictionary(file("bad", "{")).error().underlying, nullptr);
  EXPECT_EQ(readChromeJSONDictionary(file("bad", "[1]")).error().underlying, nullptr);

  const std::string whole = "{\"a\":\"" + std::string(kChromeJSONFileMaximumBytes - 8, 'x') + "\"}";
  EXPECT_TRUE(readChromeJSONDictionary(file("limit", whole)));
  const auto over = file("over", "");
  std::filesystem::resize_file(over, kChromeJSONFileMaximumBytes + 1);
  EXPECT_EQ(readChromeJSONDictionary(over).error().code, code::fileReadTooLarge);
}

TEST(ChromeJSONFileRead, TheOptionalReadGivesNothingOnlyForAMissingFile) {
  const foundation::testing::TemporaryDirectory directory;
  const auto absent = readOptionalChromeJSONDictionary(directory.path() / "absent");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const auto missing = readChromeJSONDictionary(directory.path() / "absent");
  EXPECT_EQ(missing.error().code, code::fileReadNoSuchFile);
  EXPECT_EQ(missing.error().filePath, (directory.path() / "absent").string());
  // A folder where the file belongs cannot be read, and says so.
  std::filesystem::create_directory(directory.path() / "folder");
  const auto folder = readOptionalChromeJSONDictionary(directory.path() / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code, code::fileReadUnknown);
}

}  // namespace
}  // namespace platform
