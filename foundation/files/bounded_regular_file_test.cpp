#include "foundation/files/bounded_regular_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace foundation {
namespace {

using Kind = FileReadFailure::Kind;

TEST(ReadBoundedRegularFile, ReadsARegularFileUpToTheLimitAndRefusesEverythingElse) {
  testing::TemporaryDirectory directory;
  const auto file = directory.path() / "page-0001.png";
  testing::writeTestFile(file, "12345678");
  const auto link = directory.path() / "link.png";
  std::filesystem::create_symlink(file, link);
  const auto pipe = directory.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // nobody writes it: a blocking open would never return
  const auto missing = directory.path() / "missing.png";

  EXPECT_EQ(readBoundedRegularFile(file, 8).value(), (std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8'}));
  struct Case {
    std::filesystem::path path;
    std::size_t maximum;
    FileReadFailure expected;
  };
  const Case cases[] = {
      {file, 7, {Kind::tooLarge, file, EFBIG, 7}},
      {link, 64, {Kind::openFailed, link, ELOOP}},
      {pipe, 64, {Kind::notRegularFile, pipe, EINVAL}},
      {directory.path(), 64, {Kind::notRegularFile, directory.path(), EISDIR}},
      {missing, 64, {Kind::notFound, missing, ENOENT}},
  };
  for (const auto& [path, maximum, expected] : cases) {
    EXPECT_EQ(readBoundedRegularFile(path, maximum), std::unexpected(expected)) << path;
  }
}

}  // namespace
}  // namespace foundation
