#include "platform/browser_installation/packaged_program.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"
#include "platform/child_process.hpp"

namespace platform {
namespace {

const std::filesystem::path kChromium = "/usr/lib/chromium/chromium";

bool chromiumInstalled() {
  return std::filesystem::exists(kChromium) && std::filesystem::exists(packageChecksumsPath("chromium"));
}

TEST(PackagedProgram, AcceptsDebiansChromiumAsItsPackageListsIt) {
  if (!chromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
  EXPECT_TRUE(verifyPackagedProgram(kChromium, packageChecksumsPath("chromium")));
  // The list of another package does not vouch for it.
  EXPECT_EQ(verifyPackagedProgram(kChromium, packageChecksumsPath("chromium-common")).error().refusal,
            PackagedProgramRefusal::programNotListed);
  EXPECT_EQ(verifyPackagedProgram(kChromium, "/var/lib/dpkg/info/absent.md5sums").error().refusal,
            PackagedProgramRefusal::checksumsUnavailable);
}

TEST(PackagedProgram, RefusesACopyOutsideTheSystemsFolders) {
  if (!chromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
  const foundation::testing::TemporaryDirectory directory;
  const auto copy = directory.path() / "chromium";
  std::filesystem::copy_file(kChromium, copy);
  ::chmod(directory.path().c_str(), 0755);
  ::chmod(copy.c_str(), 0755);
  // Under /tmp, which everybody may write.
  const auto refused = verifyPackagedProgram(copy, packageChecksumsPath("chromium"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().refusal, PackagedProgramRefusal::folderWritableByOthers);
  EXPECT_EQ(refused.error().path, std::filesystem::temp_directory_path().string());

  ::chmod(copy.c_str(), 0775);
  EXPECT_EQ(verifyPackagedProgram(copy, packageChecksumsPath("chromium")).error().refusal,
            PackagedProgramRefusal::programWritableByOthers);
  if (::geteuid() == 0) {
    ::chmod(copy.c_str(), 0755);
    ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
    EXPECT_EQ(verifyPackagedProgram(copy, packageChecksumsPath("chromium")).error().refusal,
              PackagedProgramRefusal::programNotRootOwned);
  }
  EXPECT_EQ(verifyPackagedProgram("usr/lib/chromium/chromium", packageChecksumsPath("chromium")).error().refusal,
            PackagedProgramRefusal::pathNotAbsolute);
  const auto link = directory.path() / "link";
  std::filesystem::create_symlink(kChromium, link);
  EXPECT_EQ(verifyPackagedProgram(link, packageChecksumsPath("chromium")).error().refusal,
            PackagedProgramRefusal::programUnreadable);
}

TEST(PackagedProgram, AProcessMustRunTheFileAtThePath) {
  if (!chromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
  // This test program is not chromium.
  EXPECT_EQ(verifyProcessRunsPackagedProgram(::getpid(), kChromium, packageChecksumsPath("chromium")).error().refusal,
            PackagedProgramRefusal::processProgramDiffers);
}

// A program no package lists needs only the file's custody: the very file, root's, nobody else's to write.
TEST(PackagedProgram, AnUnlistedProgramIsJudgedByItsFileAlone) {
  auto sleeper = ChildProcess::spawn("/usr/bin/sleep", {"30"}, {});
  ASSERT_TRUE(sleeper);
  EXPECT_TRUE(verifyProcessRunsSystemProgram(sleeper->processID(), "/usr/bin/sleep"));
  EXPECT_EQ(verifyProcessRunsSystemProgram(sleeper->processID(), "/usr/bin/true").error().refusal,
            PackagedProgramRefusal::processProgramDiffers);

  const foundation::testing::TemporaryDirectory directory;
  const auto copy = directory.path() / "sleep";
  std::filesystem::copy_file("/usr/bin/sleep", copy);
  ::chmod(directory.path().c_str(), 0755);
  ::chmod(copy.c_str(), 0755);
  auto copied = ChildProcess::spawn(copy, {"30"}, {});
  ASSERT_TRUE(copied);
  // Under /tmp, which everybody may write.
  const auto expected =
      ::geteuid() == 0 ? PackagedProgramRefusal::folderWritableByOthers : PackagedProgramRefusal::programNotRootOwned;
  EXPECT_EQ(verifyProcessRunsSystemProgram(copied->processID(), copy).error().refusal, expected);
}

}  // namespace
}  // namespace platform
