#include "foundation/files/bounded_file_read.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace foundation {
namespace {

using Kind = FileReadFailure::Kind;

TEST(ReadRegularFile, ReadsEveryByteAcrossManyReadsUpToTheLimit) {
  testing::TemporaryDirectory directory;
  std::string bytes(200'000, 'a');
  bytes[131'072] = '\0';  // a NUL byte does not end the content
  bytes.back() = 'z';
  const auto path = directory.path() / "large";
  testing::writeTestFile(path, bytes);
  const auto contents = readRegularFile(path, bytes.size());
  ASSERT_TRUE(contents.has_value()) << contents.error().describe();
  EXPECT_EQ(contents->bytes, bytes);
  EXPECT_EQ(contents->status.st_size, static_cast<::off_t>(bytes.size()));

  EXPECT_EQ(readRegularFile(path, bytes.size() - 1), std::unexpected(FileReadFailure{Kind::tooLarge, path, EFBIG, bytes.size() - 1}));
  testing::writeTestFile(path, "");
  EXPECT_EQ(readRegularFile(path, 0).value().bytes, "");
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
  testing::TemporaryDirectory directory;
  const auto pipe = directory.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto missing = directory.path() / "missing";
  struct Case {
    std::filesystem::path path;
    FileReadFailure expected;
  };
  const Case cases[] = {
      {missing, {Kind::notFound, missing, ENOENT}},
      {directory.path(), {Kind::notRegularFile, directory.path(), EISDIR}},
      {pipe, {Kind::notRegularFile, pipe, EINVAL}},  // nobody writes it: a blocking open would never return
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(readRegularFile(path, 1024), std::unexpected(expected)) << path;
  EXPECT_EQ(FileReadFailure({Kind::notFound, missing, ENOENT}).describe(), "\"" + missing.string() + "\" does not exist");
}

TEST(ReadRegularFile, FollowsASymbolicLinkOnlyWhenAllowed) {
  testing::TemporaryDirectory directory;
  const auto target = directory.path() / "target";
  const auto link = directory.path() / "link";
  testing::writeTestFile(target, "content");
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(readRegularFile(link, 64, SymbolicLinks::follow).value().bytes, "content");
  EXPECT_EQ(readRegularFile(link, 64, SymbolicLinks::refuse), std::unexpected(FileReadFailure{Kind::openFailed, link, ELOOP}));
  EXPECT_EQ(readRegularFile(target, 64, SymbolicLinks::refuse).value().bytes, "content");
}

}  // namespace
}  // namespace foundation
