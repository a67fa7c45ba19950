#include "platform/private_directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using LocationFailureKind = LocationFailure::Kind;
using foundation::testing::permissionBits;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

TEST(PrivateDirectory, IsCreatedWithModeExactly0700WhateverTheUmask) {
  const TemporaryDirectory temporary;
  for (const ::mode_t mask : {0000, 0022, 0777}) {
    const ScopedUmask umask(mask);
    const fs::path directory = temporary.path() / ("umask-" + std::to_string(mask));
    ASSERT_TRUE(ensurePrivateDirectory(directory));
    EXPECT_EQ(permissionBits(directory), 0700) << "umask " << mask;
  }
}

TEST(PrivateDirectory, RefusesWhatIsNotAPrivateDirectoryOfThisUser) {
  const TemporaryDirectory temporary;
  const fs::path real = temporary.path() / "real";
  ASSERT_TRUE(ensurePrivateDirectory(real));

  const fs::path link = temporary.path() / "link";
  fs::create_directory_symlink(real, link);
  const fs::path file = temporary.path() / "file";
  writeTestFile(file, "x");
  const fs::path open = temporary.path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0701));

  struct Case {
    fs::path path;
    LocationFailureKind expected;
  };
  const Case cases[] = {
      {link, LocationFailureKind::symbolicLink},  // even though it leads to a good directory
      {file, LocationFailureKind::notADirectory},
      {open, LocationFailureKind::wrongMode},
      {temporary.path() / "missing" / "below", LocationFailureKind::creationFailed},
  };
  for (const auto& c : cases) {
    const auto verified = ensurePrivateDirectory(c.path);
    ASSERT_FALSE(verified) << c.path;
    EXPECT_EQ(verified.error().kind, c.expected) << c.path;
    EXPECT_EQ(verified.error().path, c.path);
    EXPECT_NE(verified.error().describe().find(c.path.string()), std::string::npos);
  }
  const auto missing = verifyPrivateDirectory(temporary.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, LocationFailureKind::inspectionFailed);
  EXPECT_EQ(missing.error().errorNumber, ENOENT);
}

TEST(PrivateDirectory, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  const TemporaryDirectory temporary;
  const fs::path foreign = temporary.path() / "foreign";
  ASSERT_TRUE(ensurePrivateDirectory(foreign));
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  const auto verified = ensurePrivateDirectory(foreign);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().kind, LocationFailureKind::wrongOwner);
  EXPECT_EQ(verified.error().foundOwner, 65534u);
}

TEST(PrivateDirectory, CreatesMissingDirectoriesOnlyAndLeavesExistingOnesAlone) {
  const TemporaryDirectory temporary;
  const fs::path existing = temporary.path() / "existing";
  fs::create_directory(existing);
  fs::permissions(existing, fs::perms(0755));
  const fs::path deep = existing / "a" / "b";
  ASSERT_TRUE(createMissingDirectories(deep));
  EXPECT_EQ(permissionBits(existing), 0755);
  EXPECT_EQ(permissionBits(existing / "a"), 0700);
  EXPECT_EQ(permissionBits(deep), 0700);
  EXPECT_TRUE(createMissingDirectories(deep));

  writeTestFile(temporary.path() / "file", "x");
  const auto blocked = createMissingDirectories(temporary.path() / "file" / "below");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind, LocationFailureKind::notADirectory);
  EXPECT_EQ(blocked.error().path, temporary.path() / "file");
}

}  // namespace
}  // namespace platform
