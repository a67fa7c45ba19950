#include "app/browser_integration/provider_preparation/browser_program_provider_validation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser_integration/testing/signed_provider_package.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Kind = MacOSBrowserProgramProviderPreparationFailure::Kind;

TEST(BrowserProgramProviderValidation, RefusesEachWayAFileCanFail) {
  struct Case {
    const char* name;
    // Changes the package; answers the path to validate.
    std::function<fs::path(testing::SignedProviderPackage&)> arrange;
    std::optional<std::string> expected;
    bool ownerRequired;
    Kind kind;
    std::string reason;  // empty: only its start is compared (reasonStart)
    std::string reasonStart = {};
  };
  const std::vector<Case> cases = {
      {"missing", [](auto& p) { return p.root() / "absent"; }, std::nullopt, false, Kind::sourceMissing,
       "lstat-errno=2"},
      {"symbolic link to a valid provider",
       [](auto& p) {
         fs::create_symlink(p.source(), p.root() / "link");
         return p.root() / "link";
       },
       std::nullopt, false, Kind::sourceSymbolicLink, "symbolic-link"},
      {"a directory", [](auto& p) { return p.package(); }, std::nullopt, false, Kind::sourceNotRegular,
       "mode=" + std::to_string(S_IFDIR | 0755)},
      {"no execute bit, before any digest",
       [](auto& p) {
         fs::permissions(p.source(), fs::perms(0644));
         return p.source();
       },
       std::string(64, '0'), false, Kind::sourceNotExecutable, "mode=33188"},
      {"another digest expected", [](auto& p) { return p.source(); }, std::string(64, 'a'), false,
       Kind::digestFailed, "", "expected=" + std::string(64, 'a') + ",actual="},
      {"not an executable header",
       [](auto& p) {
         foundation::testing::writeTestFile(p.source(), "#!/bin/sh\nexit 0\n");
         return p.source();
       },
       std::nullopt, false, Kind::machOInvalid, "headerTruncated"},
      {"built for the other architecture",
       [](auto& p) {
         const auto bytes = testing::withOtherArchitecture(foundation::testing::readTestFile(p.source()));
         foundation::testing::writeTestFile(p.source(), bytes);
         p.sign(bytes, true);
         return p.source();
       },
       std::nullopt, false, Kind::architectureMissing,
       "missing=" + std::string(foundation::caseName(kThisProgramArchitecture))},
      {"content not in the manifest",
       [](auto& p) {
         p.sign("other bytes", true);
         return p.source();
       },
       std::nullopt, false, Kind::signatureInvalid, "", "codeSignatureInvalid(corvane-talvo-browser-program-provider, "
                                                        "validation-status="},
      {"listed without the hardened-runtime flag",
       [](auto& p) {
         p.sign(foundation::testing::readTestFile(p.source()), false);
         return p.source();
       },
       std::nullopt, false, Kind::hardenedRuntimeMissing, "hardenedRuntimeMissing(corvane-talvo-browser-program-provider)"},
      {"owned by another user, owner required",
       [](auto& p) {
         if (::chown(p.source().c_str(), 65534, 65534) != 0) throw std::runtime_error("chown needs root");
         return p.source();
       },
       std::nullopt, true, Kind::sourceOwnerMismatch, "uid=65534"},
  };
  for (const auto& testCase : cases) {
    if (::geteuid() != 0 && testCase.kind == Kind::sourceOwnerMismatch) continue;
    testing::SignedProviderPackage package;
    const auto path = testCase.arrange(package);
    const auto result = validateBrowserProgramProviderExecutable(*package.identityCheck(), path, testCase.expected,
                                                                 testCase.ownerRequired);
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error().kind, testCase.kind) << testCase.name << ": " << result.error().description();
    EXPECT_EQ(result.error().path, path.lexically_normal().string()) << testCase.name;
    if (testCase.reason.empty())
      EXPECT_TRUE(result.error().reason.starts_with(testCase.reasonStart)) << testCase.name << ": " << result.error().reason;
    else
      EXPECT_EQ(result.error().reason, testCase.reason) << testCase.name;
  }
}

TEST(BrowserProgramProviderValidation, AcceptsTheSignedProviderWithItsDigestAndArchitecture) {
  testing::SignedProviderPackage package;
  const BrowserProgramProviderValidation expected{package.sourceDigest(), {kThisProgramArchitecture}};
  const auto check = package.identityCheck();
  EXPECT_EQ(validateBrowserProgramProviderExecutable(*check, package.source(), std::nullopt, false), expected);
  EXPECT_EQ(validateBrowserProgramProviderExecutable(*check, package.source(), expected.sha256, true), expected);
  // A path with "." and ".." names the same file and is reported standardised.
  const auto roundabout = package.source().parent_path() / "." / ".." / "Helpers" / kBrowserProgramProviderFileName;
  EXPECT_EQ(validateBrowserProgramProviderExecutable(*check, roundabout, std::nullopt, false), expected);
}

TEST(BrowserProgramProviderValidation, AnotherUsersFileValidatesWhenTheOwnerIsNotRequired) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  testing::SignedProviderPackage package;
  ASSERT_EQ(::chown(package.source().c_str(), 65534, 65534), 0);
  EXPECT_TRUE(validateBrowserProgramProviderExecutable(*package.identityCheck(), package.source(), std::nullopt, false));
}

// The file changes while its code identity is checked: each change is caught after the check.
TEST(BrowserProgramProviderValidation, AFileChangedDuringTheCheckIsRefusedAfterIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Case> cases = {
      {"its times touched", [](const fs::path& file) { ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0); }},
      {"one byte rewritten in place",
       [](const fs::path& file) {
         auto bytes = foundation::testing::readTestFile(file);
         bytes.back() = static_cast<char>(bytes.back() ^ 1);
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
       }},
      {"replaced by another file at its path",
       [](const fs::path& file) {
         fs::copy_file(file, file.string() + ".new");
         fs::rename(file.string() + ".new", file);
       }},
  };
  for (const auto& testCase : cases) {
    testing::SignedProviderPackage package;
    const auto check = package.identityCheck();
    const ProviderSignatureCheck changingCheck = [&](int descriptor, const fs::path& file) {
      auto verified = check->verifyOpenFile(descriptor, file, kBrowserProgramProviderFileName,
                                            kBrowserProgramProviderIdentifier);
      testCase.change(file);
      return verified;
    };
    const auto result = validateBrowserProgramProviderExecutable(changingCheck, package.source(), std::nullopt, false);
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error().kind, Kind::sourceChangedDuringValidation) << testCase.name;
    EXPECT_EQ(result.error().reason, "final-identity-or-digest-mismatch") << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
