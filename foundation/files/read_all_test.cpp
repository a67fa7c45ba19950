#include "foundation/files/read_all.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace foundation {
namespace {

TEST(ReadAll, ReadsEveryByteAcrossManyReads) {
  testing::TemporaryDirectory directory;
  std::string bytes(200'000, 'a');
  bytes[131'072] = '\0';  // a NUL byte does not end the content
  bytes.back() = 'z';
  const auto path = directory.path() / "large";
  testing::writeTestFile(path, bytes);
  EXPECT_EQ(readWholeFile(path), bytes);
  testing::writeTestFile(path, "");
  EXPECT_EQ(readWholeFile(path), std::string());
}

TEST(ReadAll, ReportsTheErrorNumber) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(readWholeFile(directory.path() / "missing"), std::unexpected(ENOENT));
  EXPECT_EQ(readWholeFile(directory.path()), std::unexpected(EISDIR));
}

}  // namespace
}  // namespace foundation
