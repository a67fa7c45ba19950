#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "browser_provider/approvals/upload/browser_upload_failure.hpp"
#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "platform/application_locations.hpp"

namespace browser_provider {
namespace browser_file_authorizations_test {

using upload_testing::kNow;
using upload_testing::RecordFields;
using upload_testing::UploadFolder;

const std::string kToken = "5c8b1e7f-2d5c-4b7e-9a6f-0f8e4a523c1d";


class BrowserFileAuthorizationsTest : public ::testing::Test {
 protected:
  UploadFolder folder_;
  BrowserProgramFileResolutionRequest single_ = upload_testing::resolutionRequest(false);
  BrowserProgramFileResolutionRequest multiple_ = upload_testing::resolutionRequest(true);
};

TEST_F(BrowserFileAuthorizationsTest, AcceptedRecordGivesTheValidatedFilesInOrderAndIsGone) {
  const auto first = folder_.file("b-report.pdf", "12345");
  const auto second = folder_.file("a-photo.png", "png");
  folder_.writeRecord(kToken, upload_testing::recordText(upload_testing::recordFor(multiple_, kToken, {first, second})));

  const auto files = folder_.authorizations().consumeFileAuthorization(kToken, multiple_);

  ASSERT_TRUE(files.has_value()) << files.error().code();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].name, "b-report.pdf");
  EXPECT_EQ((*files)[0].byteCount, 5);
  EXPECT_EQ((*files)[1].path, second);
  EXPECT_FALSE(std::filesystem::exists(folder_.recordPath(kToken)));
}

TEST_F(BrowserFileAuthorizationsTest, RecordWithWrongStatusIsRefusedAndDeleted) {
  struct Case {
    const char* name;
    std::function<void(const UploadFolder&)> write;
    bool deleted;  // a directory in the record's place cannot be unlinked, and stays
  };
  const std::vector<Case> cases{
      {"empty", [](const UploadFolder& f) { f.writeRecord(kToken, ""); }, true},
      {"one byte over the limit", [](const UploadFolder& f) { f.writeRecord(kToken, std::string(262'145, ' ')); }, true},
      {"readable by the group", [](const UploadFolder& f) { f.writeRecord(kToken, "{}", 0640); }, true},
      {"another user's",
       [](const UploadFolder& f) {
         f.writeRecord(kToken, "{}");
         ASSERT_EQ(::chown(f.recordPath(kToken).c_str(), 65534, 65534), 0);
       },
       true},
      // Opening a named pipe for reading would wait for a writer that never comes.
      {"a named pipe", [](const UploadFolder& f) { ASSERT_EQ(::mkfifo(f.recordPath(kToken).c_str(), 0600), 0); }, true},
      {"a directory", [](const UploadFolder& f) { std::filesystem::create_directory(f.recordPath(kToken)); }, false},
  };
  for (const auto& [name, write, deleted] : cases) {
    SCOPED_TRACE(name);
    write(folder_);
    const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error(), authorizationInvalid("authorization-record-metadata-invalid").error());
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder_.recordPath(kToken))), !deleted);
  }
}

TEST_F(BrowserFileAuthorizationsTest, RecordOfExactlyTheLimitIsRead) {
  const auto file = folder_.file("report.pdf");
  auto text = upload_testing::recordText(upload_testing::recordFor(single_, kToken, {file}));
  text.resize(BrowserFileAuthorizations::kMaximumRecordBytes, ' ');
  folder_.writeRecord(kToken, text);

  const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);

  ASSERT_TRUE(files.has_value()) << files.error().code();
  EXPECT_EQ(files->at(0).path, file);
}

TEST_F(BrowserFileAuthorizationsTest, RecordThatIsASymbolicLinkStaysAndIsRefused) {
  const auto target = folder_.file("elsewhere.json", upload_testing::recordText(upload_testing::recordFor(single_, kToken, {})));
  std::filesystem::create_symlink(target, folder_.recordPath(kToken));

  const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);

  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error(), authorizationInvalid("authorization-record-unavailable-" + std::to_string(ELOOP)).error());
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.recordPath(kToken)));
}

TEST_F(BrowserFileAuthorizationsTest, SecondConsumptionOfOneTokenFindsNoRecord) {
  folder_.writeRecord(kToken, upload_testing::recordText(upload_testing::recordFor(single_, kToken, {folder_.file("a.txt")})));
  ASSERT_TRUE(folder_.authorizations().consumeFileAuthorization(kToken, single_).has_value());

  const auto again = folder_.authorizations().consumeFileAuthorization(kToken, single_);

  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), authorizationInvalid("authorization-record-unavailable-" + std::to_string(ENOENT)).error());
}

TEST_F(BrowserFileAuthorizationsTest, OfConsumersRacingForOneTokenExactlyOneGetsTheFiles) {
  const auto file = folder_.file("a.txt");
  for (int round = 0; round < 20; ++round) {
    folder_.writeRecord(kToken, upload_testing::recordText(upload_testing::recordFor(single_, kToken, {file})));
    std::atomic<int> accepted = 0;
    std::vector<std::string> refusals(6);
    std::vector<std::jthread> consumers;
    for (auto& refusal : refusals) {
      consumers.emplace_back([&, target = &refusal] {
        const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);
        if (files) {
          ++accepted;
        } else {
          *target = files.error() == authorizationInvalid("authorization-record-unavailable-2").error() ||
                            files.error() == authorizationInvalid("authorization-record-consume-failed-2").error()
                        ? "lost the race"
                        : files.error().code();
        }
      });
    }
    consumers.clear();
    ASSERT_EQ(accepted, 1) << "round " << round;
    EXPECT_EQ(std::ranges::count(refusals, "lost the race"), 5) << "round " << round;
  }
}

TEST_F(BrowserFileAuthorizationsTest, RecordNotBoundToTheRequestOrNotFreshIsRefusedAndGone) {
  struct Case {
    const char* name;
    std::function<void(RecordFields&)> change;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"as written", [](RecordFields&) {}, true},
      {"schema version 2", [](RecordFields& r) { r.schemaVersion = 2; }, false},
      {"another token", [](RecordFields& r) { r.token = "00000000-0000-4000-8000-000000000000"; }, false},
      {"another resolution", [](RecordFields& r) { r.resolutionID = "00000000-0000-4000-8000-000000000000"; }, false},
      {"another digest", [](RecordFields& r) { r.operationDigest = std::string(64, 'b'); }, false},
      {"issued 5 s ahead", [](RecordFields& r) { r.issuedAt = kNow + 5; }, true},
      {"issued 6 s ahead", [](RecordFields& r) { r.issuedAt = kNow + 6; r.expiresAt = kNow + 100; }, false},
      {"expires now", [](RecordFields& r) { r.expiresAt = kNow; }, true},
      {"expired a second ago", [](RecordFields& r) { r.issuedAt = kNow - 100; r.expiresAt = kNow - 1; }, false},
      {"lives 300 s", [](RecordFields& r) { r.issuedAt = kNow - 1; r.expiresAt = kNow + 299; }, true},
      {"lives 301 s", [](RecordFields& r) { r.issuedAt = kNow - 1; r.expiresAt = kNow + 300; }, false},
      {"no files", [](RecordFields& r) { r.files.clear(); }, false},
      {"33 files", [](RecordFields& r) { r.files.assign(33, r.files.front()); }, false},
  };
  const auto file = folder_.file("a.txt");
  for (const auto& [name, change, accepted] : cases) {
    SCOPED_TRACE(name);
    auto record = upload_testing::recordFor(multiple_, kToken, {file});
    change(record);
    folder_.writeRecord(kToken, upload_testing::recordText(record));
    const auto files = folder_.authorizations().consumeFileAuthorization(kToken, multiple_);
    EXPECT_EQ(files.has_value(), accepted);
    if (!files) {
      EXPECT_EQ(files.error(), authorizationInvalid("authorization-record-binding-invalid").error());
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.recordPath(kToken)));
  }
}

TEST_F(BrowserFileAuthorizationsTest, RecordThatIsNotTheSevenTypedMembersIsRefusedAndGone) {
  const std::string valid = upload_testing::recordText(upload_testing::recordFor(single_, kToken, {folder_.file("a.txt")}));
  const std::vector<std::string> texts{
      "not json",
      "[]",
      R"({"schemaVersion":1})",
      std::string(valid).replace(valid.find("\"schemaVersion\":1"), 17, "\"schemaVersion\":1.5"),
      std::string(valid).replace(valid.find("\"schemaVersion\":1"), 17, "\"schemaVersion\":\"1\""),
      std::string(valid).replace(valid.find("\"files\":["), 9, "\"files\":[7,"),
      valid.substr(0, valid.size() - 1) + R"(,"files":[]})",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    folder_.writeRecord(kToken, text);
    const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error(), authorizationInvalid("authorization-record-json-invalid").error());
    EXPECT_FALSE(std::filesystem::exists(folder_.recordPath(kToken)));
  }
}

TEST_F(BrowserFileAuthorizationsTest, MembersBeyondTheSevenAreIgnored) {
  const std::string valid = upload_testing::recordText(upload_testing::recordFor(single_, kToken, {folder_.file("a.txt")}));
  folder_.writeRecord(kToken, valid.substr(0, valid.size() - 1) + R"(,"writer":"application"})");

  EXPECT_TRUE(folder_.authorizations().consumeFileAuthorization(kToken, single_).has_value());
}

TEST_F(BrowserFileAuthorizationsTest, SeveralFilesForASingleFileInputFailBeforeAnyFileIsExamined) {
  folder_.writeRecord(kToken, upload_testing::recordText(upload_testing::recordFor(single_, kToken, {"relative", "/nowhere"})));

  const auto files = folder_.authorizations().consumeFileAuthorization(kToken, single_);

  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error(), uploadFailure(BrowserFileUploadFailureKind::multipleFilesNotAllowed,
                                         "single-file-chooser-received-multiple-files"));
}

TEST_F(BrowserFileAuthorizationsTest, TokenThatIsNotALowercaseUUIDOpensNothing) {
  for (const std::string token : {"5C8B1E7F-2D5C-4B7E-9A6F-0F8E4A523C1D", "../escape", "", "5c8b1e7f"}) {
    SCOPED_TRACE(token);
    const auto files = folder_.authorizations().consumeFileAuthorization(token, single_);
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error(), authorizationInvalid("token-invalid").error());
  }
}

TEST_F(BrowserFileAuthorizationsTest, FolderThatIsNotThisUsersPrivateDirectoryIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const UploadFolder&)> spoil;
  };
  const std::vector<Case> cases{
      {"missing", [](const UploadFolder& f) { std::filesystem::remove_all(f.folder()); }},
      {"open to others", [](const UploadFolder& f) { ::chmod(f.folder().c_str(), 0755); }},
      {"another user's", [](const UploadFolder& f) { ASSERT_EQ(::chown(f.folder().c_str(), 65534, 65534), 0); }},
      {"a symbolic link", [](const UploadFolder& f) {
         std::filesystem::rename(f.folder(), f.home() / "real");
         std::filesystem::create_directory_symlink(f.home() / "real", f.folder());
       }},
      {"a file", [](const UploadFolder& f) {
         std::filesystem::remove_all(f.folder());
         foundation::testing::writeTestFile(f.folder(), "x");
       }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    UploadFolder folder;
    spoil(folder);
    const auto files = folder.authorizations().consumeFileAuthorization(kToken, single_);
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error(), authorizationInvalid("authorization-directory-invalid").error());
  }
}

TEST_F(BrowserFileAuthorizationsTest, WithoutApplicationSupportFolderNothingIsRead) {
  const platform::ApplicationLocations nowhere(platform::Environment::of({}));
  const BrowserFileAuthorizations authorizations(nowhere.applicationSupport(), [] { return kNow; });

  const auto files = authorizations.consumeFileAuthorization(kToken, single_);

  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error(), authorizationInvalid("application-support-unavailable").error());
}

}  // namespace browser_file_authorizations_test
}  // namespace browser_provider
