#include "platform/application_package.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ApplicationPackageFailureKind = ApplicationPackageFailure::Kind;

TEST(ApplicationPackage, DerivesOwnAndMainPackageFromTheExecutablePath) {
  struct Case {
    const char* executable;
    const char* own;
    const char* main;
  };
  const Case cases[] = {
      {"/opt/Corvane Talvo/Contents/MacOS/corvane-talvo", "/opt/Corvane Talvo", "/opt/Corvane Talvo"},
      // A helper program of the main package.
      {"/opt/Corvane Talvo/Contents/Helpers/corvane-talvo-responses-relay", "/opt/Corvane Talvo",
       "/opt/Corvane Talvo"},
      // A nested helper package, and a helper inside it.
      {"/opt/CT/Contents/Helpers/Corvane Talvo VodiDUD Login/Contents/MacOS/corvane-talvo-vodidud-login",
       "/opt/CT/Contents/Helpers/Corvane Talvo VodiDUD Login", "/opt/CT"},
      {"/opt/CT/Contents/Helpers/Login/Contents/Helpers/tool", "/opt/CT/Contents/Helpers/Login", "/opt/CT"},
      // Nested twice.
      {"/p/A/Contents/Helpers/B/Contents/Helpers/C/Contents/MacOS/c", "/p/A/Contents/Helpers/B/Contents/Helpers/C",
       "/p/A"},
      // A package-shaped directory under Resources is no helper package: the outer one is not its main.
      {"/p/A/Contents/Resources/B/Contents/MacOS/b", "/p/A/Contents/Resources/B", "/p/A/Contents/Resources/B"},
      // The deleted marker the kernel appends to a replaced executable only touches the file name.
      {"/p/A/Contents/MacOS/a (deleted)", "/p/A", "/p/A"},
  };
  for (const auto& c : cases) {
    const auto location = locatePackages(c.executable);
    ASSERT_TRUE(location) << c.executable << ": " << location.error().describe();
    EXPECT_EQ(location->own.root(), fs::path(c.own)) << c.executable;
    EXPECT_EQ(location->main.root(), fs::path(c.main)) << c.executable;
  }
}

TEST(ApplicationPackage, RefusesPathsOutsideAPackage) {
  struct Case {
    const char* executable;
    ApplicationPackageFailureKind expected;
  };
  const Case cases[] = {
      {"/usr/bin/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},
      {"/opt/CT/MacOS/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},
      {"/opt/CT/Contents/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},
      {"/opt/CT/Contents/Resources/tool", ApplicationPackageFailureKind::notInsidePackage},
      {"/opt/CT/Contents/MacOS/bin/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},
      {"/opt/CT/contents/MacOS/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},
      {"/Contents/MacOS/corvane-talvo", ApplicationPackageFailureKind::notInsidePackage},  // the package would be "/"
      {"Corvane Talvo/Contents/MacOS/corvane-talvo", ApplicationPackageFailureKind::executablePathNotCanonical},
      {"/opt/CT/Contents/MacOS/../MacOS/corvane-talvo", ApplicationPackageFailureKind::executablePathNotCanonical},
      {"/opt/CT/Contents/./MacOS/corvane-talvo", ApplicationPackageFailureKind::executablePathNotCanonical},
      {"/opt/CT/Contents/MacOS/", ApplicationPackageFailureKind::executablePathNotCanonical},
      {"", ApplicationPackageFailureKind::executablePathNotCanonical},
  };
  for (const auto& c : cases) {
    const auto location = locatePackages(c.executable);
    ASSERT_FALSE(location) << c.executable;
    EXPECT_EQ(location.error().kind, c.expected) << c.executable;
    EXPECT_EQ(location.error().path, fs::path(c.executable));
    EXPECT_NE(location.error().describe().find(c.executable), std::string::npos) << location.error().describe();
  }
}

TEST(ApplicationPackage, NamesTheDirectoriesInsideThePackage) {
  const ApplicationPackage package("/opt/Corvane Talvo");
  EXPECT_EQ(package.executablesDirectory(), fs::path("/opt/Corvane Talvo/Contents/MacOS"));
  EXPECT_EQ(package.resourcesDirectory(), fs::path("/opt/Corvane Talvo/Contents/Resources"));
  EXPECT_EQ(package.helpersDirectory(), fs::path("/opt/Corvane Talvo/Contents/Helpers"));
  EXPECT_EQ(package.informationDictionaryFile(), fs::path("/opt/Corvane Talvo/Contents/Info.json"));
}

// The test program itself runs from the build tree, outside any package: its real path is read.
TEST(ApplicationPackage, TheRunningTestProgramIsNotInsideAPackage) {
  const auto location = locateRunningPackages(Environment::of({}));
  ASSERT_FALSE(location);
  EXPECT_EQ(location.error().kind, ApplicationPackageFailureKind::notInsidePackage);
  EXPECT_EQ(location.error().path, fs::read_symlink("/proc/self/exe"));
}

TEST(ApplicationPackage, TheEnvironmentOverrideCountsOnlyInTestBuilds) {
  const auto overridden = Environment::of({{kTestPackageRootVariable, "/tmp/Fake Package"}});
#ifdef CT_ALLOW_TEST_OVERRIDES
  EXPECT_EQ(mainPackage(overridden), ApplicationPackage("/tmp/Fake Package"));
  EXPECT_EQ(ownPackage(overridden), ApplicationPackage("/tmp/Fake Package"));
  const auto relative = mainPackage(Environment::of({{kTestPackageRootVariable, "Fake Package"}}));
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().kind, ApplicationPackageFailureKind::testOverrideNotAbsolute);
#else
  const auto package = mainPackage(overridden);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().kind, ApplicationPackageFailureKind::notInsidePackage);
#endif
  // An empty value is no override.
  const auto empty = mainPackage(Environment::of({{kTestPackageRootVariable, ""}}));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, ApplicationPackageFailureKind::notInsidePackage);
}

}  // namespace
}  // namespace platform
