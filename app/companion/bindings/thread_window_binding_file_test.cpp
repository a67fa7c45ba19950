#include "app/companion/bindings/thread_window_binding_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/file_size_limit.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using FileFailure = ThreadWindowBindingFileFailure;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::writeTestFile;

class ThreadWindowBindingFileTest : public ::testing::Test {
 protected:
  fs::path applicationFolder() const { return root_.path() / "data" / "Corvane Talvo"; }
  fs::path fileURL() const { return applicationFolder() / "Windowing" / "thread-window-bindings-v1.json"; }
  // How many entries the binding file's folder holds.
  std::size_t entriesBeside() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(fileURL().parent_path()), {}));
  }

  foundation::testing::TemporaryDirectory root_;
};

TEST_F(ThreadWindowBindingFileTest, WritesTheExactBytesPrivatelyAndCreatesOnlyTheMissingFolders) {
  const ScopedUmask openUmask(022);
  fs::create_directories(root_.path() / "data");
  ::chmod((root_.path() / "data").c_str(), 0755);
  const ThreadWindowBindingFile file(fileURL());

  ASSERT_TRUE(file.write(R"({"bindings":[],"schemaVersion":3})"));
  EXPECT_EQ(readTestFile(fileURL()), R"({"bindings":[],"schemaVersion":3})");
  EXPECT_EQ(permissionBits(fileURL()), 0600u);
  EXPECT_EQ(permissionBits(fileURL().parent_path()), 0700u);
  EXPECT_EQ(permissionBits(applicationFolder()), 0700u);
  EXPECT_EQ(permissionBits(root_.path() / "data"), 0755u) << "an existing folder is used as it is";

  ASSERT_TRUE(file.write("{}"));
  EXPECT_EQ(readTestFile(fileURL()), "{}");
  EXPECT_EQ(permissionBits(fileURL()), 0600u);
  EXPECT_EQ(entriesBeside(), 1u) << "no temporary file stays beside the binding file";
}

TEST_F(ThreadWindowBindingFileTest, ReadsNothingForAMissingFileAndTheWholeFileOtherwise) {
  const ThreadWindowBindingFile file(fileURL());
  const auto missing = file.read();
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  EXPECT_FALSE(fs::exists(applicationFolder())) << "reading creates nothing";

  writeTestFile(fileURL(), "not even JSON\n");
  const auto present = file.read();
  ASSERT_TRUE(present && present->has_value());
  EXPECT_EQ(**present, "not even JSON\n");

  fs::remove_all(fileURL().parent_path());
  writeTestFile(fileURL().parent_path(), "a file where the folder should be");
  const auto underAFile = file.read();
  ASSERT_TRUE(underAFile);
  EXPECT_FALSE(underAFile->has_value());
}

TEST_F(ThreadWindowBindingFileTest, RefusesAFileAboveSixteenMebibytesBeforeReadingIt) {
  writeTestFile(fileURL(), "{}");
  fs::resize_file(fileURL(), kMaximumBindingFileBytes + 1);
  EXPECT_EQ(ThreadWindowBindingFile(fileURL()).read(), std::unexpected(FileFailure{FileFailure::Kind::tooLarge}));
  EXPECT_EQ(fs::file_size(fileURL()), kMaximumBindingFileBytes + 1) << "a refused file is left as it is";

  fs::resize_file(fileURL(), kMaximumBindingFileBytes);
  const auto atTheLimit = ThreadWindowBindingFile(fileURL()).read();
  ASSERT_TRUE(atTheLimit && atTheLimit->has_value());
  EXPECT_EQ((*atTheLimit)->size(), kMaximumBindingFileBytes);
}

TEST_F(ThreadWindowBindingFileTest, ReportsReadErrorsWithTheirCode) {
  writeTestFile(fileURL(), "{}");
  struct Case {
    foundation::FileReadFailure::Kind kind;
    int errorNumber;
  };
  for (const Case c : {Case{foundation::FileReadFailure::Kind::openFailed, EACCES},
                       Case{foundation::FileReadFailure::Kind::readFailed, EIO}}) {
    const ThreadWindowBindingFile file(fileURL(), {}, foundation::testing::readFailingWith(c.kind, c.errorNumber));
    EXPECT_EQ(file.read(), std::unexpected(FileFailure{FileFailure::Kind::readFailed, c.errorNumber}));
  }
  // A folder where the file should be is no file to read.
  fs::remove(fileURL());
  fs::create_directory(fileURL());
  EXPECT_EQ(ThreadWindowBindingFile(fileURL()).read(), std::unexpected(FileFailure{FileFailure::Kind::readFailed, EISDIR}));
}

TEST_F(ThreadWindowBindingFileTest, AFailedWriteLeavesThePreviousFileInPlace) {
  writeTestFile(fileURL(), "previous");
  using Stage = foundation::AtomicWriteFailure::Stage;
  for (const Stage stage : {Stage::temporaryFileCreationFailed, Stage::temporaryFileWriteFailed,
                            Stage::temporaryFileSyncFailed, Stage::atomicReplaceFailed}) {
    for (const int code : {ENOSPC, EACCES}) {
      const ThreadWindowBindingFile file(fileURL(), foundation::testing::writeFailingWith(stage, code));
      EXPECT_EQ(file.write("next"), std::unexpected(FileFailure{FileFailure::Kind::writeFailed, code}));
      EXPECT_EQ(readTestFile(fileURL()), "previous");
    }
  }
  // A real short write: the kernel cuts the temporary file at the size limit.
  {
    const foundation::testing::ScopedFileSizeLimit limit(4);
    EXPECT_EQ(ThreadWindowBindingFile(fileURL()).write("longer than four bytes"),
              std::unexpected(FileFailure{FileFailure::Kind::writeFailed, EFBIG}));
  }
  EXPECT_EQ(readTestFile(fileURL()), "previous");
  EXPECT_EQ(entriesBeside(), 1u) << "the cut temporary file is removed";
}

TEST_F(ThreadWindowBindingFileTest, ReportsAFolderThatCannotBeCreated) {
  writeTestFile(applicationFolder(), "a file where the application folder should be");
  EXPECT_EQ(ThreadWindowBindingFile(fileURL()).write("{}"),
            std::unexpected(FileFailure{FileFailure::Kind::directoryCreationFailed, ENOTDIR}));
  EXPECT_EQ(readTestFile(applicationFolder()), "a file where the application folder should be");
}

}  // namespace
}  // namespace wayfern
