#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation.hpp"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser_integration/testing/signed_provider_package.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Kind = MacOSBrowserProgramProviderPreparationFailure::Kind;

struct PreparationFixture {
  testing::SignedProviderPackage package;
  fs::path applicationSupport = package.root() / "data";
  MacOSBrowserProgramProviderPreparation preparation{package.source(), applicationSupport, package.identityCheck()};

  PreparationFixture() { fs::create_directories(applicationSupport); }
  fs::path providerDirectory() const { return applicationSupport / "Corvane Talvo/Browser/Provider"; }
  fs::path prepared() const {
    return providerDirectory() / package.sourceDigest() / "corvane-talvo-browser-program-provider";
  }
};

::mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

::ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::vector<std::string> stagedCopies(const fs::path& providerDirectory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(providerDirectory))
    if (entry.path().filename().string().starts_with(".provider-")) names.push_back(entry.path().filename());
  return names;
}

TEST(BrowserProgramProviderPreparation, FirstRunMakesThePrivateDigestFolderAndAnOwnerOnlyCopy) {
  PreparationFixture fixture;
  const auto location = fixture.preparation.prepare();
  ASSERT_TRUE(location) << location.error().description();
  EXPECT_EQ(*location, (MacOSBrowserProgramProviderLocation{fixture.applicationSupport, fixture.prepared(),
                                                            fixture.package.sourceDigest(), {kThisProgramArchitecture}}));
  for (const auto& directory : {fixture.applicationSupport / "Corvane Talvo/Browser", fixture.providerDirectory(),
                                fixture.prepared().parent_path()})
    EXPECT_EQ(permissionsOf(directory), 0700u) << directory;
  EXPECT_EQ(permissionsOf(fixture.prepared()), 0500u);
  EXPECT_TRUE(stagedCopies(fixture.providerDirectory()).empty());
  EXPECT_TRUE(fixture.preparation.verifyPrepared(*location));

  // A second run validates the copy there and copies nothing.
  const auto inode = inodeOf(fixture.prepared());
  EXPECT_EQ(fixture.preparation.prepare(), location);
  EXPECT_EQ(inodeOf(fixture.prepared()), inode);
}

TEST(BrowserProgramProviderPreparation, ConcurrentFirstRunsAgreeOnOneCopy) {
  PreparationFixture fixture;
  std::vector<std::future<MacOSBrowserProgramProviderPreparation::Result<MacOSBrowserProgramProviderLocation>>> runs;
  for (int run = 0; run < 4; ++run)
    runs.push_back(std::async(std::launch::async, [&fixture] { return fixture.preparation.prepare(); }));
  std::vector<MacOSBrowserProgramProviderPreparation::Result<MacOSBrowserProgramProviderLocation>> results;
  for (auto& run : runs) results.push_back(run.get());
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(*result, *results.front());
  }
  EXPECT_TRUE(stagedCopies(fixture.providerDirectory()).empty());
}

TEST(BrowserProgramProviderPreparation, RefusesFoldersAndCopiesThatAreNotProvablyItsOwn) {
  struct Case {
    const char* name;
    std::function<void(const PreparationFixture&)> arrange;
    Kind kind;
    std::string reasonStart;
    std::function<fs::path(const PreparationFixture&)> path;
  };
  const std::vector<Case> cases = {
      {"a Provider folder open to others",
       [](const auto& f) {
         fs::create_directories(f.providerDirectory());
         fs::permissions(f.applicationSupport / "Corvane Talvo/Browser", fs::perms(0700));
         fs::permissions(f.providerDirectory(), fs::perms(0755));
       },
       Kind::directoryInvalid, "permissions=493,expected=448", [](const auto& f) { return f.providerDirectory(); }},
      {"the shared folder as a symbolic link to a directory",
       [](const auto& f) {
         fs::create_directories(f.package.root() / "elsewhere");
         fs::create_directory_symlink(f.package.root() / "elsewhere", f.applicationSupport / "Corvane Talvo");
       },
       Kind::directoryInvalid, "not-owned-nonsymbolic-directory",
       [](const auto& f) { return f.applicationSupport / "Corvane Talvo"; }},
      {"no data home", [](const auto& f) { fs::remove(f.applicationSupport); }, Kind::directoryInvalid,
       "lstat-errno=2", [](const auto& f) { return f.applicationSupport; }},
      {"a prepared copy edited in place",
       [](const auto& f) {
         ASSERT_TRUE(f.preparation.prepare());
         fs::permissions(f.prepared(), fs::perms(0700));
         auto bytes = foundation::testing::readTestFile(f.prepared());
         bytes.back() = static_cast<char>(bytes.back() ^ 1);
         foundation::testing::writeTestFile(f.prepared(), bytes);
         fs::permissions(f.prepared(), fs::perms(0500));
       },
       Kind::destinationInvalid, "digestFailed:expected=", [](const auto& f) { return f.prepared(); }},
      {"a prepared copy replaced by a symbolic link to the source",
       [](const auto& f) {
         fs::create_directories(f.prepared().parent_path());
         for (const auto& d : {f.applicationSupport / "Corvane Talvo/Browser", f.providerDirectory(),
                               f.prepared().parent_path()})
           fs::permissions(d, fs::perms(0700));
         fs::create_symlink(f.package.source(), f.prepared());
       },
       Kind::destinationInvalid, "sourceSymbolicLink:symbolic-link", [](const auto& f) { return f.prepared(); }},
  };
  for (const auto& testCase : cases) {
    PreparationFixture fixture;
    testCase.arrange(fixture);
    const auto result = fixture.preparation.prepare();
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error().kind, testCase.kind) << testCase.name << ": " << result.error().description();
    EXPECT_TRUE(result.error().reason.starts_with(testCase.reasonStart)) << testCase.name << ": " << result.error().reason;
    EXPECT_EQ(result.error().path, testCase.path(fixture).string()) << testCase.name;
  }
}

TEST(BrowserProgramProviderPreparation, VerifiesOnlyTheLocationItWouldProduce) {
  PreparationFixture fixture;
  const auto location = fixture.preparation.prepare();
  ASSERT_TRUE(location);
  struct Case {
    const char* name;
    MacOSBrowserProgramProviderLocation location;
    std::string reasonStart;
  };
  auto changed = [&](auto change) {
    auto copy = *location;
    change(copy);
    return copy;
  };
  const std::vector<Case> cases = {
      {"digest folder differs from the digest",
       changed([](auto& l) { l.sha256 = std::string(64, 'b'); }), "prepared-location-mismatch"},
      {"another data home", changed([&](auto& l) { l.applicationSupportDirectoryURL = fixture.package.root(); }),
       "prepared-location-mismatch"},
      {"another architecture list", changed([](auto& l) { l.architectures.push_back(ExecutableArchitecture::arm64); }),
       "prepared-architecture-mismatch"},
  };
  for (const auto& testCase : cases) {
    const auto result = fixture.preparation.verifyPrepared(testCase.location);
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error().kind, Kind::destinationInvalid) << testCase.name;
    EXPECT_EQ(result.error().reason, testCase.reasonStart) << testCase.name;
  }
}

TEST(BrowserProgramProviderPreparation, ResolvesBesideTheResourcesAndUnderTheDataHome) {
  const auto locations = platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", "/data/home"}}));
  const auto resolved =
      MacOSBrowserProgramProviderPreparation::resolve("/opt/Corvane Talvo/Contents/Resources/", locations, nullptr);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->sourceExecutableURL(), "/opt/Corvane Talvo/Contents/Helpers/corvane-talvo-browser-program-provider");
  EXPECT_EQ(resolved->applicationSupportDirectoryURL(), "/data/home");
  EXPECT_FALSE(MacOSBrowserProgramProviderPreparation::resolve(
      "/r", platform::ApplicationLocations(platform::Environment::of({})), nullptr));
}

// A data home on a noexec mount could hold the copy but never run it.
TEST(BrowserProgramProviderPreparation, ReportsADataHomeMountedNoexec) {
  PreparationFixture fixture;
  if (::mount("tmpfs", fixture.applicationSupport.c_str(), "tmpfs", MS_NOEXEC, "size=4m,mode=0700") != 0)
    GTEST_SKIP() << "mounting a tmpfs needs privileges";
  const auto result = fixture.preparation.prepare();
  ::umount2(fixture.applicationSupport.c_str(), MNT_DETACH);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Kind::destinationInvalid);
  EXPECT_EQ(result.error().reason, "noexec-mount");
}

}  // namespace
}  // namespace wayfern
