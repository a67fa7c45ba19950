// The export writer on real directories: permissions, links it refuses to follow, the age sweep, and no
// file left behind when the disk refuses the bytes.
#include "browser_provider/export/files/export_file_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

namespace fs = std::filesystem;

const ExportFileMessages kMessages{"browser.page.test", "prepare failed", "create failed", "write failed",
                                   "persist failed"};

class ExportFileWriter : public ::testing::Test {
 protected:
  platform::ApplicationLocations locations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_RUNTIME_DIR", runtime_.path().string()}}));
  }
  fs::path exports() const { return runtime_.path() / "corvane-talvo" / "Browser" / "Exports"; }
  static unsigned mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::size_t exportCount() const {
    std::error_code ignored;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(exports(), ignored), {}));
  }
  BrowserProgramFailure failure(const std::string& message) const {
    return BrowserProgramFailure::pageSnapshotInvalid(kMessages.component, message);
  }

  foundation::testing::TemporaryDirectory runtime_;
};

TEST_F(ExportFileWriter, WritesAPrivateFileNamedByBaseUUIDAndExtensionInPrivateFolders) {
  // A folder made earlier with wider permissions is narrowed again.
  fs::create_directories(runtime_.path() / "corvane-talvo" / "Browser");
  fs::permissions(runtime_.path() / "corvane-talvo", fs::perms(0700));
  fs::permissions(runtime_.path() / "corvane-talvo" / "Browser", fs::perms(0755));

  auto written = writeExportFile(locations(), "%PDF-1.4 bytes", "Plan - Budget", "pdf", kMessages);
  ASSERT_TRUE(written) << written.error().code();
  EXPECT_EQ(written->parent_path(), exports());
  EXPECT_TRUE(written->is_absolute());
  const auto name = written->filename().string();
  ASSERT_EQ(name.size(), std::string("Plan - Budget-").size() + 36 + 4);
  EXPECT_TRUE(name.starts_with("Plan - Budget-"));
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(name.substr(14, 36))) << name;
  EXPECT_TRUE(name.ends_with(".pdf"));
  EXPECT_EQ(contents(*written), "%PDF-1.4 bytes");
  EXPECT_EQ(mode(*written), 0600u);
  EXPECT_EQ(mode(exports()), 0700u);
  EXPECT_EQ(mode(exports().parent_path()), 0700u);

  // A second export of the same title is a second file.
  auto again = writeExportFile(locations(), "x", "Plan - Budget", "pdf", kMessages);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *written);
  EXPECT_EQ(exportCount(), 2u);
}

TEST_F(ExportFileWriter, RefusesFoldersThatAreLinksOrFilesAndWritesNothingThere) {
  foundation::testing::TemporaryDirectory elsewhere;
  fs::create_directories(runtime_.path() / "corvane-talvo");
  fs::permissions(runtime_.path() / "corvane-talvo", fs::perms(0700));
  fs::create_directory_symlink(elsewhere.path(), runtime_.path() / "corvane-talvo" / "Browser");
  EXPECT_EQ(writeExportFile(locations(), "secret", "Doc", "md", kMessages), std::unexpected(failure("prepare failed")));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  fs::remove(runtime_.path() / "corvane-talvo" / "Browser");
  fs::create_directory(runtime_.path() / "corvane-talvo" / "Browser");
  std::ofstream(runtime_.path() / "corvane-talvo" / "Browser" / "Exports") << "a file";
  EXPECT_EQ(writeExportFile(locations(), "secret", "Doc", "md", kMessages), std::unexpected(failure("prepare failed")));

  // Without a usable private root there is nowhere to write.
  const platform::ApplicationLocations nowhere(platform::Environment::of({{"XDG_RUNTIME_DIR", "/proc/1"}}), "/proc/1");
  EXPECT_EQ(writeExportFile(nowhere, "secret", "Doc", "md", kMessages), std::unexpected(failure("prepare failed")));
}

TEST_F(ExportFileWriter, RemovesThePartFileWhenTheDiskRefusesTheBytes) {
  // The process may write files of 1 KiB at most: the write fails with EFBIG instead of a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = writeExportFile(locations(), std::string(4096, 'x'), "Doc", "csv", kMessages);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
  EXPECT_EQ(written, std::unexpected(failure("write failed")));
  EXPECT_EQ(exportCount(), 0u);
}

TEST_F(ExportFileWriter, SweepsOnlyThisUsersOldRegularFiles) {
  ASSERT_TRUE(writeExportFile(locations(), "first", "Doc", "md", kMessages));
  const auto old = exports() / "old-export.pdf";
  const auto recent = exports() / "recent-export.pdf";
  const auto oldLink = exports() / "old-link";
  std::ofstream(old) << "old";
  std::ofstream(recent) << "recent";
  fs::create_symlink(old, oldLink);
  const auto aged = fs::file_time_type::clock::now() - kExportRetention - std::chrono::hours(1);
  fs::last_write_time(old, aged);
  const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, oldLink.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  ASSERT_TRUE(writeExportFile(locations(), "second", "Doc", "md", kMessages));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::is_symlink(oldLink));
  EXPECT_EQ(exportCount(), 4u);  // the two exports, the recent file and the link
}

}  // namespace
}  // namespace browser_provider
