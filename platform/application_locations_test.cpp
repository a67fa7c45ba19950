#include "platform/application_locations.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using LocationFailureKind = LocationFailure::Kind;
using Variables = std::map<std::string, std::string, std::less<>>;
using foundation::testing::permissionBits;
using foundation::testing::TemporaryDirectory;

TEST(ApplicationLocations, BaseDirectoriesFollowXdgWithDefaultsUnderHome) {
  struct Case {
    const char* description;
    Variables variables;
    const char* data;
    const char* cache;
    const char* config;
  };
  const Case cases[] = {
      {"defaults under HOME", {{"HOME", "/home/ada"}}, "/home/ada/.local/share", "/home/ada/.cache",
       "/home/ada/.config"},
      {"absolute XDG values win",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_CONFIG_HOME", "/k"}}, "/d",
       "/c", "/k"},
      {"relative and empty XDG values are ignored",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", ""}, {"XDG_CONFIG_HOME", "./k"}},
       "/home/ada/.local/share", "/home/ada/.cache", "/home/ada/.config"},
      {"XDG values need no HOME", {{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_CONFIG_HOME", "/k"}},
       "/d", "/c", "/k"},
  };
  for (const auto& c : cases) {
    const ApplicationLocations locations(Environment::of(c.variables));
    EXPECT_EQ(locations.dataHome(), fs::path(c.data)) << c.description;
    EXPECT_EQ(locations.cacheHome(), fs::path(c.cache)) << c.description;
    EXPECT_EQ(locations.configHome(), fs::path(c.config)) << c.description;
  }
}

TEST(ApplicationLocations, ApplicationDirectoriesSitInsideTheBaseDirectories) {
  const ApplicationLocations locations(Environment::of({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/k"}}));
  EXPECT_EQ(locations.applicationSupport(), fs::path("/home/ada/.local/share/Corvane Talvo"));
  EXPECT_EQ(locations.caches(), fs::path("/home/ada/.cache/corvane-talvo"));
  EXPECT_EQ(locations.configuration(), fs::path("/k/corvane-talvo"));
}

TEST(ApplicationLocations, WithoutAbsoluteHomeTheDirectoriesAreUnavailable) {
  for (const Variables& variables : {Variables{}, Variables{{"HOME", "home/ada"}}, Variables{{"HOME", ""}}}) {
    const ApplicationLocations locations(Environment::of(variables));
    const auto support = locations.applicationSupport();
    ASSERT_FALSE(support);
    EXPECT_EQ(support.error().kind, LocationFailureKind::homeUnavailable);
    EXPECT_EQ(support.error().path, fs::path("XDG_DATA_HOME"));
    EXPECT_NE(support.error().describe().find("HOME"), std::string::npos);
    EXPECT_FALSE(locations.caches());
    EXPECT_FALSE(locations.configuration());
  }
}

TEST(ApplicationLocations, RuntimeDirectoryHasNoDefault) {
  EXPECT_EQ(ApplicationLocations(Environment::of({{"HOME", "/h"}})).runtimeDirectory(), std::nullopt);
  EXPECT_EQ(ApplicationLocations(Environment::of({{"XDG_RUNTIME_DIR", "run"}})).runtimeDirectory(), std::nullopt);
  EXPECT_EQ(ApplicationLocations(Environment::of({{"XDG_RUNTIME_DIR", "/run/user/7"}})).runtimeDirectory(),
            fs::path("/run/user/7"));
}

TEST(ApplicationLocations, PrivateTemporaryRootIsCreatedInTheRuntimeDirectory) {
  const TemporaryDirectory runtime;
  const TemporaryDirectory shared;
  const ApplicationLocations locations(Environment::of({{"XDG_RUNTIME_DIR", runtime.path().string()}}),
                                      shared.path());
  const auto root = locations.privateTemporaryRoot();
  ASSERT_TRUE(root) << root.error().describe();
  EXPECT_EQ(*root, runtime.path() / "corvane-talvo");
  EXPECT_EQ(permissionBits(*root), 0700);
  EXPECT_TRUE(fs::is_empty(shared.path()));
  // The second call finds and verifies the same directory.
  EXPECT_EQ(locations.privateTemporaryRoot(), *root);
}

TEST(ApplicationLocations, WithoutRuntimeDirectoryThePrivateRootIsNamedWithTheUserId) {
  const TemporaryDirectory shared;
  const ApplicationLocations locations(Environment::of({{"HOME", "/h"}, {"XDG_RUNTIME_DIR", "relative"}}),
                                      shared.path());
  const auto root = locations.privateTemporaryRoot();
  ASSERT_TRUE(root) << root.error().describe();
  EXPECT_EQ(*root, shared.path() / ("corvane-talvo-" + std::to_string(::geteuid())));
  EXPECT_EQ(permissionBits(*root), 0700);
}

TEST(ApplicationLocations, ARuntimeDirectoryThatDoesNotExistIsAFailureNotAFallback) {
  const TemporaryDirectory shared;
  const fs::path missing = shared.path() / "missing-runtime";
  const ApplicationLocations locations(Environment::of({{"XDG_RUNTIME_DIR", missing.string()}}), shared.path());
  const auto root = locations.privateTemporaryRoot();
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().kind, LocationFailureKind::creationFailed);
  EXPECT_EQ(root.error().errorNumber, ENOENT);
  EXPECT_EQ(root.error().path, missing / "corvane-talvo");
}

TEST(ApplicationLocations, AnUntrustworthyPrivateRootIsRefused) {
  const TemporaryDirectory shared;
  const fs::path root = shared.path() / ("corvane-talvo-" + std::to_string(::geteuid()));
  const ApplicationLocations locations(Environment::of({}), shared.path());

  fs::create_directory(root);
  fs::permissions(root, fs::perms(0755));
  auto refused = locations.privateTemporaryRoot();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LocationFailureKind::wrongMode);
  EXPECT_EQ(refused.error().foundMode, 0755u);
  EXPECT_EQ(permissionBits(root), 0755) << "an existing directory is not repaired";
}

}  // namespace
}  // namespace platform
