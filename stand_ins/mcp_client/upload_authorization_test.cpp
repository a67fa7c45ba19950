#include "stand_ins/mcp_client/upload_authorization.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace mcp_client {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kResolution = "0b5e2c4a-7f1d-4e8a-9c3b-6d2f1a0e9b87";
constexpr double kNow = 1'800'000'000.25;
const std::string kDigest(64, 'a');

Json fileForm(bool multiple, std::int64_t maximum, std::string_view kind = "browser_file_upload",
              std::string_view resolution = kResolution, const std::string& digest = kDigest) {
  return JsonObject{{"mode", "form"},
                    {"_meta", JsonObject{{"corvane_talvo_interaction_kind", kind},
                                         {"file_resolution_id", resolution},
                                         {"operation_digest", digest},
                                         {"allows_multiple", multiple},
                                         {"maximum_file_count", maximum}}}};
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class UploadAuthorizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::testing::writeTestFile(home_.path() / "picked" / "report.pdf", "12345");
    foundation::testing::writeTestFile(home_.path() / "picked" / "photo.png", "png");
  }
  fs::path support() const { return home_.path() / "data" / "Corvane Talvo"; }
  fs::path folder() const { return support() / kUploadAuthorizationsFolderName; }
  std::string picked(std::string_view name) const { return (home_.path() / "picked" / name).string(); }
  std::size_t records() const {
    std::error_code missing;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder(), missing), fs::directory_iterator()));
  }

  foundation::testing::TemporaryDirectory home_;
};

TEST_F(UploadAuthorizationTest, RecordNamesTheFormsRequestAndTheCanonicalFilesInAPrivateFolder) {
  // Reached through a detour, the file is still named by its canonical path.
  const std::string detour = (home_.path() / "picked" / ".." / "picked" / "report.pdf").string();
  const auto token = issueUploadAuthorization(fileForm(true, 32), {detour, picked("photo.png")}, support(), kNow);
  ASSERT_TRUE(token) << token.error();

  const fs::path record = folder() / (*token + ".json");
  EXPECT_EQ(modeOf(folder()), 0700);
  EXPECT_EQ(modeOf(support()), 0700);
  EXPECT_EQ(modeOf(record), 0600);
  const auto written = foundation::readJson(foundation::testing::readTestFile(record));
  ASSERT_TRUE(written);
  const Json expected = JsonObject{
      {"schemaVersion", 1},
      {"token", *token},
      {"resolutionID", kResolution},
      {"operationDigest", kDigest},
      {"issuedAt", kNow},
      {"expiresAt", kNow + 300},
      {"files", foundation::JsonArray{fs::canonical(detour).string(), fs::canonical(picked("photo.png")).string()}}};
  EXPECT_EQ(*written, expected);

  // A second pick is a record of its own.
  const auto second = issueUploadAuthorization(fileForm(false, 1), {picked("photo.png")}, support(), kNow);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*second, *token);
  EXPECT_EQ(records(), 2U);
}

TEST_F(UploadAuthorizationTest, WhatTheApplicationWouldRefuseLeavesNoRecord) {
  fs::create_symlink(picked("report.pdf"), home_.path() / "picked" / "link.pdf");
  fs::create_directories(home_.path() / "picked" / "folder");
  struct Case {
    const char* name;
    Json form;
    std::vector<std::string> files;
    const char* reason;
  };
  const Case cases[] = {
      {"an approval form", fileForm(false, 1, "browser_action"), {picked("report.pdf")}, "not-a-file-form"},
      {"no interaction kind", JsonObject{{"mode", "form"}}, {picked("report.pdf")}, "not-a-file-form"},
      {"a resolution id in capitals", fileForm(false, 1, "browser_file_upload", "0B5E2C4A-7F1D-4E8A-9C3B-6D2F1A0E9B87"),
       {picked("report.pdf")}, "form-request-invalid"},
      {"a short digest", fileForm(false, 1, "browser_file_upload", kResolution, std::string(63, 'a')),
       {picked("report.pdf")}, "form-request-invalid"},
      {"a single chooser allowing two", fileForm(false, 2), {picked("report.pdf")}, "form-request-invalid"},
      {"more than 32 allowed", fileForm(true, 33), {picked("report.pdf")}, "form-request-invalid"},
      {"two files for a single chooser", fileForm(false, 1), {picked("report.pdf"), picked("photo.png")},
       "selection-invalid"},
      {"no file", fileForm(true, 32), {}, "selection-invalid"},
      {"the same file twice", fileForm(true, 32), {picked("report.pdf"), picked("report.pdf")}, "selection-invalid"},
      {"a missing file", fileForm(false, 1), {picked("missing.txt")}, "selection-invalid"},
      {"a link", fileForm(false, 1), {picked("link.pdf")}, "selection-invalid"},
      {"a folder", fileForm(false, 1), {picked("folder")}, "selection-invalid"},
      {"a relative path", fileForm(false, 1), {"picked/report.pdf"}, "selection-invalid"},
  };
  for (const auto& [name, form, files, reason] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(issueUploadAuthorization(form, files, support(), kNow), std::unexpected(std::string(reason)));
  }
  EXPECT_EQ(records(), 0U);
}

TEST_F(UploadAuthorizationTest, FolderIsClosedToOthersAndALinkInItsPlaceIsNeverFollowed) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms(0755));
  ASSERT_TRUE(issueUploadAuthorization(fileForm(false, 1), {picked("report.pdf")}, support(), kNow));
  EXPECT_EQ(modeOf(folder()), 0700);

  fs::remove_all(folder());
  const fs::path elsewhere = home_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, folder());
  EXPECT_EQ(issueUploadAuthorization(fileForm(false, 1), {picked("report.pdf")}, support(), kNow),
            std::unexpected(std::string("directory-invalid")));
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace mcp_client
