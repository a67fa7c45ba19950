#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/approvals/upload/browser_upload_authorization_directory.hpp"
#include "browser_provider/approvals/upload/browser_upload_failure.hpp"
#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace browser_provider {
namespace browser_upload_selected_files_test {


class BrowserUploadSelectedFilesTest : public ::testing::Test {
 protected:
  BrowserUploadSelectedFilesTest() {
    std::filesystem::create_directory(folder_.home() / "real");
    real_ = folder_.file("real/photo.png", "png!");
    std::filesystem::create_directory_symlink(folder_.home() / "real", folder_.home() / "linked");
  }

  upload_testing::UploadFolder folder_;
  std::string real_;
};

TEST_F(BrowserUploadSelectedFilesTest, FileIsReportedByItsCanonicalPathWithItsStatus) {
  const auto file = validateSelectedFile((folder_.home() / "linked" / "photo.png").string());

  ASSERT_TRUE(file.has_value()) << file.error().code();
  struct stat status {};
  ASSERT_EQ(::stat(real_.c_str(), &status), 0);
  EXPECT_EQ(*file, (BrowserProgramResolvedUploadFile{.path = std::filesystem::canonical(real_).string(),
                                                     .name = "photo.png",
                                                     .byteCount = 4,
                                                     .device = status.st_dev,
                                                     .inode = status.st_ino,
                                                     .modifiedSeconds = status.st_mtim.tv_sec,
                                                     .modifiedNanoseconds = status.st_mtim.tv_nsec}));
}

TEST_F(BrowserUploadSelectedFilesTest, PathsThatNameNoPlainReadableFileAreRefused) {
  std::filesystem::create_symlink(real_, folder_.home() / "link-to-photo.png");
  std::filesystem::create_directory(folder_.home() / "folder");
  struct Case {
    std::string path;
    const char* evidence;
  };
  const std::vector<Case> cases{
      {"relative/photo.png", "selected-path-invalid"},
      {"/", "selected-path-invalid"},
      {"", "selected-path-invalid"},
      {"/" + std::string(4'096, 'a'), "selected-path-invalid"},
      {std::string("/tmp/a\0b", 8), "selected-path-invalid"},
      {(folder_.home() / "link-to-photo.png").string(), "selected-file-symlink-or-unavailable"},
      {(folder_.home() / "missing.png").string(), "selected-file-symlink-or-unavailable"},
      {(folder_.home() / "folder").string(), "selected-file-not-readable-regular-file"},
      {"/dev/null", "selected-file-not-readable-regular-file"},
  };
  for (const auto& [path, evidence] : cases) {
    SCOPED_TRACE(path.substr(0, 80));
    const auto file = validateSelectedFile(path);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), selectionInvalid(evidence).error());
  }
}

TEST_F(BrowserUploadSelectedFilesTest, OneFileListedTwiceThroughALinkedFolderIsADuplicate) {
  const auto files = resolveSelectedFiles({real_, (folder_.home() / "linked" / "photo.png").string()});

  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error(), selectionInvalid("duplicate-selected-file").error());
}

TEST_F(BrowserUploadSelectedFilesTest, FirstInvalidPathStopsTheList) {
  const auto files = resolveSelectedFiles({real_, "relative", "/dev/null"});

  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error(), selectionInvalid("selected-path-invalid").error());
}

TEST(BrowserUploadRecordBytes, ReadsExactlyTheCountOrSaysWhyNot) {
  upload_testing::UploadFolder folder;
  const auto path = folder.file("record.json", "0123456789");
  const foundation::UniqueDescriptor record(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const foundation::UniqueDescriptor directory(::open(folder.home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  EXPECT_EQ(readAuthorizationRecordBytes(record.get(), 4).value(), "0123");
  const auto truncated = readAuthorizationRecordBytes(record.get(), 10);
  ASSERT_FALSE(truncated.has_value());
  const auto failed = readAuthorizationRecordBytes(directory.get(), 1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(truncated.error(),
            uploadFailure(BrowserFileUploadFailureKind::fileAuthorizationInvalid, "authorization-record-truncated"));
  EXPECT_EQ(failed.error(), uploadFailure(BrowserFileUploadFailureKind::fileAuthorizationInvalid,
                                          "authorization-record-read-failed-" + std::to_string(EISDIR)));
}

TEST(BrowserUploadRecordBytes, AReadInterruptedByASignalIsRetried) {
  struct sigaction interrupting {};
  interrupting.sa_handler = [](int) {};  // no SA_RESTART: the blocked read returns EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const foundation::UniqueDescriptor reading(ends[0]);
  foundation::UniqueDescriptor writing(ends[1]);
  const pthread_t reader = ::pthread_self();
  std::jthread interrupter([reader, &writing] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(writing.get(), "{}", 2), 2);
  });

  const auto bytes = readAuthorizationRecordBytes(reading.get(), 2);

  ::sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().code();
  EXPECT_EQ(*bytes, "{}");
}

}  // namespace browser_upload_selected_files_test
}  // namespace browser_provider
