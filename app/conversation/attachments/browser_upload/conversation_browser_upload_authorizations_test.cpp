#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorization_record.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Failure = ConversationBrowserUploadAuthorizationFailure;

constexpr const char* kResolution = "0f8e4a52-3c1d-4b7e-9a6f-2d5c8b1e7f30";
const std::string kDigest(64, 'a');
constexpr double kIssueTime = 1'700'000'000.25;

class BrowserUploadAuthorizationsTest : public ::testing::Test {
 protected:
  std::filesystem::path support() const { return home_.path() / "Corvane Talvo"; }
  std::filesystem::path folder() const { return support() / "Browser Upload Authorizations"; }
  ConversationBrowserUploadAuthorizations store() const { return {support(), [] { return kIssueTime; }}; }
  std::filesystem::path file(const std::string& name, const std::string& content = "bytes") const {
    std::ofstream(home_.path() / name) << content;
    return home_.path() / name;
  }
  static ConversationAttachmentSelection selection(const std::filesystem::path& path, bool isDirectory = false) {
    return {foundation::Uuid::random(), ConversationAttachmentPickerKind::browserUploadMultipleFiles,
            path.filename().string(), path.string(), isDirectory};
  }
  static std::string read(const std::filesystem::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }
  std::size_t recordCount() const {
    std::error_code ignored;
    if (!std::filesystem::exists(folder(), ignored)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()), {}));
  }

  foundation::testing::TemporaryDirectory home_;
};

TEST_F(BrowserUploadAuthorizationsTest, IssuedRecordIsExactlyTheSevenKeysWrittenDurablyAndPrivately) {
  const auto real = file("report.pdf", "12345");
  std::filesystem::create_directory(home_.path() / "real");
  std::ofstream(home_.path() / "real" / "photo.png") << "png!";
  std::filesystem::create_directory_symlink(home_.path() / "real", home_.path() / "linked");

  const auto issued = store().issue(kResolution, kDigest,
                                    {selection(real), selection(home_.path() / "linked" / "photo.png")}, 2);
  ASSERT_TRUE(issued.has_value());
  EXPECT_TRUE(isLowercaseCanonicalUuid(issued->token));
  EXPECT_EQ(issued->files, (std::vector<ConversationBrowserUploadAuthorizedFile>{{"report.pdf", 5}, {"photo.png", 4}}));

  const auto recordPath = folder() / (issued->token + ".json");
  const std::string canonicalHome = std::filesystem::canonical(home_.path()).string();
  EXPECT_EQ(read(recordPath),
            "{\"expiresAt\":1700000300.25,\"files\":[\"" + canonicalHome + "/report.pdf\",\"" + canonicalHome +
                "/real/photo.png\"],\"issuedAt\":1700000000.25,\"operationDigest\":\"" + kDigest +
                "\",\"resolutionID\":\"" + kResolution + "\",\"schemaVersion\":1,\"token\":\"" + issued->token + "\"}");
  struct stat status {};
  ASSERT_EQ(lstat(recordPath.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // The reader's binding check holds on what it reads back: the validity span is 300 s exactly.
  const auto reread = decodeBrowserUploadAuthorizationRecord(read(recordPath));
  ASSERT_TRUE(reread.has_value());
  EXPECT_LE(reread->expiresAt - reread->issuedAt, 300.0);
  EXPECT_EQ(reread->token, issued->token);
}

TEST_F(BrowserUploadAuthorizationsTest, RefusedRequestsAndSelectionsLeaveNoRecord) {
  const auto a = file("a.txt");
  const auto b = file("b.txt");
  std::filesystem::create_symlink(a, home_.path() / "link-to-a");
  std::filesystem::create_directory(home_.path() / "folder");
  struct Case {
    const char* what;
    std::string resolution;
    std::string digest;
    std::vector<ConversationAttachmentSelection> selections;
    int maximum;
    Failure::Case expected;
  };
  const std::vector<Case> cases = {
      {"upper-case resolution id", "0F8E4A52-3C1D-4B7E-9A6F-2D5C8B1E7F30", kDigest, {selection(a)}, 1, Failure::Case::invalidRequest},
      {"resolution id without hyphens", "0f8e4a523c1d4b7e9a6f2d5c8b1e7f30", kDigest, {selection(a)}, 1, Failure::Case::invalidRequest},
      {"upper-case digest", kResolution, std::string(64, 'A'), {selection(a)}, 1, Failure::Case::invalidRequest},
      {"63-character digest", kResolution, std::string(63, 'a'), {selection(a)}, 1, Failure::Case::invalidRequest},
      {"65-character digest", kResolution, std::string(65, 'a'), {selection(a)}, 1, Failure::Case::invalidRequest},
      {"maximum 0", kResolution, kDigest, {selection(a)}, 0, Failure::Case::invalidRequest},
      {"maximum 33", kResolution, kDigest, {selection(a)}, 33, Failure::Case::invalidRequest},
      {"no selection", kResolution, kDigest, {}, 1, Failure::Case::invalidRequest},
      {"more than the maximum", kResolution, kDigest, {selection(a), selection(b)}, 1, Failure::Case::invalidRequest},
      {"a symbolic link", kResolution, kDigest, {selection(home_.path() / "link-to-a")}, 1, Failure::Case::invalidSelection},
      {"a folder", kResolution, kDigest, {selection(home_.path() / "folder", true)}, 1, Failure::Case::invalidSelection},
      {"a folder not flagged as one", kResolution, kDigest, {selection(home_.path() / "folder")}, 1, Failure::Case::invalidSelection},
      {"a missing file", kResolution, kDigest, {selection(home_.path() / "gone.txt")}, 1, Failure::Case::invalidSelection},
      {"a relative path", kResolution, kDigest, {selection("a.txt")}, 1, Failure::Case::invalidSelection},
      {"the same file twice", kResolution, kDigest, {selection(a), selection(home_.path() / "." / "a.txt")}, 2, Failure::Case::invalidSelection},
  };
  for (const auto& c : cases) {
    const auto issued = store().issue(c.resolution, c.digest, c.selections, c.maximum);
    ASSERT_FALSE(issued.has_value()) << c.what;
    EXPECT_EQ(issued.error(), (Failure{c.expected, std::nullopt})) << c.what;
  }
  EXPECT_EQ(recordCount(), 0u);
}

TEST_F(BrowserUploadAuthorizationsTest, FolderIsRestrictedWhenOpenAndRefusedWhenALinkStandsInItsPlace) {
  std::filesystem::create_directories(folder());
  std::filesystem::permissions(folder(), std::filesystem::perms(0755));
  EXPECT_FALSE(store().directory().has_value());  // open to others: not the folder
  ASSERT_TRUE(store().createDirectory().has_value());
  EXPECT_EQ(store().directory(), folder());

  std::filesystem::remove(folder());
  std::filesystem::create_directory(home_.path() / "elsewhere");
  std::filesystem::permissions(home_.path() / "elsewhere", std::filesystem::perms(0755));
  std::filesystem::create_directory_symlink(home_.path() / "elsewhere", folder());
  const auto created = store().createDirectory();
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), (Failure{Failure::Case::directoryInvalid, std::nullopt}));
  struct stat status {};
  ASSERT_EQ(::stat((home_.path() / "elsewhere").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);  // the link's target keeps its mode

  const ConversationBrowserUploadAuthorizations nowhere(std::nullopt, [] { return kIssueTime; });
  EXPECT_EQ(nowhere.issue(kResolution, kDigest, {selection(file("x"))}, 1).error(),
            (Failure{Failure::Case::directoryUnavailable, 2}));
}

TEST_F(BrowserUploadAuthorizationsTest, PruningRemovesOnlyWellFormedExpiredRecordsOfTheirOwnName) {
  const auto issued = store().issue(kResolution, kDigest, {selection(file("a.txt"))}, 1);
  ASSERT_TRUE(issued.has_value());
  const auto record = folder() / (issued->token + ".json");
  const auto copyAs = [&](const std::string& name) {
    std::filesystem::copy_file(record, folder() / name);
    std::filesystem::permissions(folder() / name, std::filesystem::perms(0600));
  };
  copyAs("0F8E4A52-3C1D-4B7E-9A6F-2D5C8B1E7F30.json");  // upper-case name
  copyAs("11111111-2222-4333-8444-555555555555.json");  // token differs from its name
  copyAs("not-a-uuid.json");
  const double expiry = kIssueTime + 300;

  ConversationBrowserUploadAuthorizations::pruneExpired(folder(), expiry);  // at exactly expiresAt it stays
  EXPECT_TRUE(std::filesystem::exists(record));
  ConversationBrowserUploadAuthorizations::pruneExpired(folder(), expiry + 0.001);
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_EQ(recordCount(), 3u);
}

TEST_F(BrowserUploadAuthorizationsTest, RemovingDeletesTheNamedRecordAndIgnoresWhatIsNotOne) {
  const auto issued = store().issue(kResolution, kDigest, {selection(file("a.txt"))}, 1);
  ASSERT_TRUE(issued.has_value());
  store().remove(issued->token);
  EXPECT_EQ(recordCount(), 0u);
  store().remove(issued->token);  // already consumed: nothing
  std::filesystem::create_directory(folder() / "0f8e4a52-3c1d-4b7e-9a6f-2d5c8b1e7f30.json");
  store().remove(kResolution);  // not a regular file: left alone
  store().remove("../escape");
  EXPECT_EQ(recordCount(), 1u);
}

}  // namespace
}  // namespace wayfern
