#include "platform/browser_installation/packaged_program.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"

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

}  // namespace
}  // namespace platform
