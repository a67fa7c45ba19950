#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_package.hpp"
#include "platform/child_process.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/service_environment_name.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using Verified = std::expected<MacOSVadedAppServerBundleLocation, VadedAppServerFailure>;

const platform::ApplicationPackage kStaged{foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE")};

const std::set<std::string> kExecutables = {"bin/vaded-app-server", "bin/vaded-code-mode-host", "vaded-path/rg",
                                            "vaded-resources/zsh/bin/zsh"};
// The application's own helper programs, relative to the package root.
const std::set<std::string> kHelperExecutables = {
    "Contents/MacOS/corvane-talvo", "Contents/Helpers/corvane-talvo-responses-relay",
    "Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login",
    "Contents/Helpers/corvane-talvo-computer-program-worker", "Contents/Helpers/corvane-talvo-owned-browser-worker",
    "Contents/Helpers/corvane-talvo-corvane-operator-native-host",
    "Contents/Helpers/corvane-talvo-browser-program-provider", "Contents/Helpers/corvane-talvo-relaunch",
    "Contents/Helpers/corvane-talvo-browser-lifecycle"};

MacOSVadedAppServerBundleLocator locatorOf(const platform::ApplicationPackage& package) {
  return MacOSVadedAppServerBundleLocator::make(package.resourcesDirectory(), package.root()).value();
}

// Verified with the build's values and a record file in `records`, as the application does.
Verified verifyPackage(const platform::ApplicationPackage& package, const fs::path& records,
                       VadedAppServerArchitecture architecture = packagedVadedRuntimeArchitecture()) {
  auto verified = packagedVadedAppServerBundleVerifier(package.resourcesDirectory(),
                                                       vadedRuntimeVerificationRecordPath(records / "vaded-home"))
                      .verify(locatorOf(package), architecture);
  if (!verified) return std::unexpected(std::move(verified.error()));
  return std::move(verified->location);
}

bool isInside(const fs::path& path, const fs::path& directory) {
  const fs::path inner = fs::weakly_canonical(path);
  const fs::path outer = fs::weakly_canonical(directory);
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Standard output of `executable` run with `arguments` and an empty environment.
std::string outputOf(const fs::path& executable, const std::vector<std::string>& arguments) {
  auto child = platform::ChildProcess::spawn(executable, arguments, {});
  if (!child) return "spawn failed: " + child.error().describe();
  child->closeStandardInput();
  std::string output;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t count = ::read(child->standardOutput(), chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(chunk.data(), static_cast<std::size_t>(count));
  }
  const auto ended = child->waitForExit(kWaitLimit);
  if (!ended || !*ended || **ended != platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}) {
    return "did not exit with status 0: " + output;
  }
  return output;
}

std::string outcome(const Verified& verified) {
  return verified ? "verified" : verified.error().plainText();
}

std::string validationStatus(CodeSignatureStatus status) {
  return "validation-status=" + std::to_string(static_cast<std::int32_t>(status));
}

void flipByte(const fs::path& file, std::size_t offset) {
  std::string bytes = readTestFile(file);
  bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x01);
  writeTestFile(file, bytes);
}

TEST(PackagedVadedRuntimeTest, TheStagedPackageVerifiesWithTheValuesOfTheBuild) {
  const TemporaryDirectory records;
  const Verified verified = verifyPackage(kStaged, records.path());
  ASSERT_TRUE(verified.has_value()) << verified.error().plainText();
  EXPECT_EQ(verified.value(), locatorOf(kStaged).location(packagedVadedRuntimeArchitecture()));
  EXPECT_EQ(permissionBits(vadedRuntimeVerificationRecordPath(records.path() / "vaded-home")), 0600u)
      << "a full verification leaves its record";
  EXPECT_TRUE(verifyPackage(kStaged, records.path()).has_value()) << "and the record's shortcut accepts it too";

  const auto other = packagedVadedRuntimeArchitecture() == VadedAppServerArchitecture::x86_64
                         ? VadedAppServerArchitecture::arm64
                         : VadedAppServerArchitecture::x86_64;
  EXPECT_EQ(verifyPackage(kStaged, records.path(), other),
            std::unexpected(VadedAppServerFailure::packageRootMissing(
                locatorOf(kStaged).location(other).packageRootURL.string())));
}

// The build's manifest lists our staged helpers that are checked before they run or talk to us: the
// worker host starts the worker, the application reads the native host's records, the runtime's
// supervisor starts the relay and the VodiDUD connection runs the sign-in program.
TEST(PackagedVadedRuntimeTest, TheStagedHelpersPassTheCodeIdentityCheck) {
  const struct {
    std::string path;
    std::string identifier;
    std::string stagedBy;
  } helpers[] = {
      {"Contents/Helpers/corvane-talvo-computer-program-worker", "ai.corvane.talvo.computer-program-worker",
       "stage_computer_program_worker"},
      {"Contents/Helpers/corvane-talvo-corvane-operator-native-host", "ai.corvane.talvo.corvane-operator-native-host",
       "stage_native_host"},
      {"Contents/Helpers/corvane-talvo-browser-program-provider", "ai.corvane.talvo.browser-program-provider",
       "stage_browser_program_provider"},
      {"Contents/Helpers/corvane-talvo-browser-lifecycle", "ai.corvane.talvo.browser-lifecycle",
       "stage_browser_lifecycle"},
      {"Contents/Helpers/corvane-talvo-owned-browser-worker", "ai.corvane.talvo.browser-javascript-worker",
       "stage_owned_browser_worker"},
      {"Contents/Helpers/corvane-talvo-responses-relay", "ai.corvane.talvo.responses-relay", "stage_responses_relay"},
      {"Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login",
       "ai.corvane.talvo.vodidud-login", "stage_vodidud_login"},
  };
  for (const auto& helper : helpers) {
    const auto staged = kStaged.root() / helper.path;
    ASSERT_TRUE(fs::exists(staged)) << "the build stages it (" << helper.stagedBy << ")";
    const auto validated =
        packagedVadedCodeSignatureValidator(kStaged.resourcesDirectory()).validate(staged, helper.path, helper.identifier);
    EXPECT_TRUE(validated.has_value()) << helper.path << ": " << validated.error().plainText();
  }
}

TEST(PackagedVadedRuntimeTest, ThePackageHoldsTheProgramsOfTheBuildMachine) {
  ::utsname machine{};
  ASSERT_EQ(::uname(&machine), 0);
  const std::string name = machine.machine;
  EXPECT_EQ(packagedVadedRuntimeArchitecture(),
            name == "aarch64" ? VadedAppServerArchitecture::arm64 : VadedAppServerArchitecture::x86_64);

  const fs::path root = locatorOf(kStaged).location(packagedVadedRuntimeArchitecture()).packageRootURL;
  EXPECT_EQ(outputOf(root / "bin/vaded-app-server", {"--version"}), "vaded-app-server 0.156.0\n");
  EXPECT_EQ(outputOf(root / "bin/vaded-code-mode-host", {}), "vaded-code-mode-host\n");
  EXPECT_EQ(outputOf(root / "vaded-path/rg", {}), "rg\n");
  EXPECT_EQ(outputOf(root / "vaded-resources/zsh/bin/zsh", {}), "zsh\n");
}

struct StagedCopyTampering {
  std::string name;
  // Whether the change is to a file of the runtime package, which the verification record covers.
  bool packageFile;
  std::function<void(const fs::path& resourceRoot, const fs::path& packageRoot)> change;
  std::function<VadedAppServerFailure(const fs::path& resourceRoot, const fs::path& packageRoot)> failure;
};

StagedCopyTampering executableByte(const std::string& relativePath) {
  return {relativePath, true,
          [relativePath](const fs::path&, const fs::path& root) {
            flipByte(root / relativePath, fs::file_size(root / relativePath) / 2);
          },
          [relativePath](const fs::path&, const fs::path&) {
            return VadedAppServerFailure::codeSignatureInvalid(relativePath, validationStatus(CodeSignatureStatus::digestMismatch));
          }};
}

TEST(PackagedVadedRuntimeTest, OneChangedByteInACopyOfThePackageFailsItsVerification) {
  const auto expected = packagedVadedRuntimeExpectations();
  const auto sha256Of = [](const fs::path& file) { return foundation::sha256Hex(readTestFile(file)); };
  std::vector<StagedCopyTampering> cases;
  for (const auto& executable : kExecutables) cases.push_back(executableByte(executable));
  cases.push_back({"metadata, still the same JSON", true,
                   [](const fs::path&, const fs::path& root) {
                     std::string text = readTestFile(root / "vaded-package.json");
                     ASSERT_EQ(text.back(), '\n');
                     text.back() = ' ';
                     writeTestFile(root / "vaded-package.json", text);
                   },
                   [&](const fs::path&, const fs::path& root) {
                     return VadedAppServerFailure::packageFileDigestMismatch(
                         "vaded-package.json",
                         expected.profile(packagedVadedRuntimeArchitecture()).fileDigests.at("vaded-package.json").rawValue(),
                         sha256Of(root / "vaded-package.json"));
                   }});
  cases.push_back({"manifest", false,
                   [](const fs::path& resources, const fs::path&) {
                     flipByte(resources / packagedCodeSigningManifestPath(), 20);
                   },
                   [](const fs::path&, const fs::path&) {
                     return VadedAppServerFailure::codeSignatureInvalid("bin/vaded-app-server", validationStatus(CodeSignatureStatus::signatureInvalid));
                   }});
  cases.push_back({"lock record", false,
                   [](const fs::path& resources, const fs::path&) {
                     flipByte(resources / "VadedRuntime/0.156.0/vaded-runtime-lock.json", 5);
                   },
                   [&](const fs::path& resources, const fs::path&) {
                     return VadedAppServerFailure::runtimeLockDigestMismatch(
                         expected.lockDigest.rawValue(), sha256Of(resources / "VadedRuntime/0.156.0/vaded-runtime-lock.json"));
                   }});

  for (const auto& tampering : cases) {
    SCOPED_TRACE(tampering.name);
    const TemporaryDirectory directory;
    const platform::ApplicationPackage copy(directory.path() / "Corvane Talvo");
    fs::copy(kStaged.root(), copy.root(), fs::copy_options::recursive);
    const fs::path packageRoot = locatorOf(copy).location(packagedVadedRuntimeArchitecture()).packageRootURL;
    if (tampering.packageFile) {
      ASSERT_EQ(outcome(verifyPackage(copy, directory.path())), "verified") << "the copy verifies before the change";
    }
    tampering.change(copy.resourcesDirectory(), packageRoot);
    EXPECT_EQ(outcome(verifyPackage(copy, directory.path())),
              tampering.failure(copy.resourcesDirectory(), packageRoot).plainText())
        << "nor does the record of an earlier verification wave the change through";
  }
}

TEST(PackagedVadedRuntimeTest, TheSigningKeyStaysPrivateInTheBuildTree) {
  const fs::path key = foundation::testing::buildPath("CT_RUNTIME_SIGNING_KEY");
  struct stat status {};
  ASSERT_EQ(::lstat(key.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(permissionBits(key), 0600u);
  EXPECT_EQ(permissionBits(key.parent_path()), 0700u);
  EXPECT_TRUE(isInside(key, foundation::testing::buildPath("CT_BUILD_ROOT")));
  EXPECT_FALSE(isInside(key, kStaged.root())) << "the package never carries the key";

  // The file holds the private key and then the public key the application carries.
  const std::string bytes = readTestFile(key);
  ASSERT_EQ(bytes.size(), 64u);
  const auto publicKey = packagedCodeSigningPublicKey();
  EXPECT_TRUE(std::equal(publicKey.begin(), publicKey.end(), bytes.begin() + 32,
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST(PackagedVadedRuntimeTest, ThePackageIsAProductionPackageWithTheProjectsResources) {
  const auto dictionary = platform::InformationDictionary::load(kStaged.informationDictionaryFile());
  ASSERT_TRUE(dictionary.has_value()) << dictionary.error().describe();
  EXPECT_EQ(platform::serviceEnvironmentName(*dictionary), "production");

  for (const auto& entry : fs::recursive_directory_iterator(foundation::testing::buildPath("CT_SOURCE_RESOURCES"))) {
    if (!entry.is_regular_file()) continue;
    const fs::path copied = kStaged.resourcesDirectory() /
                            entry.path().lexically_relative(foundation::testing::buildPath("CT_SOURCE_RESOURCES"));
    SCOPED_TRACE(copied.string());
    EXPECT_EQ(readTestFile(copied), readTestFile(entry.path()));
  }
}

TEST(PackagedVadedRuntimeTest, PackageModesAreThoseOfAnInstalledPackage) {
  const fs::path runtimeRoot = locatorOf(kStaged).location(packagedVadedRuntimeArchitecture()).packageRootURL;
  EXPECT_EQ(permissionBits(kStaged.root()), 0755u);
  for (const auto& entry : fs::recursive_directory_iterator(kStaged.root())) {
    SCOPED_TRACE(entry.path().string());
    const auto status = entry.symlink_status();
    const std::string relative = entry.path().lexically_relative(runtimeRoot).generic_string();
    if (fs::is_directory(status)) {
      EXPECT_EQ(permissionBits(entry.path()), 0755u);
    } else {
      ASSERT_TRUE(fs::is_regular_file(status));
      const bool executable =
          kExecutables.contains(relative) ||
          kHelperExecutables.contains(entry.path().lexically_relative(kStaged.root()).generic_string()) ||
          entry.path() == fs::path(foundation::testing::buildPath("CT_STAGED_NODE"));
      EXPECT_EQ(permissionBits(entry.path()), executable ? 0755u : 0644u);
    }
  }
}

}  // namespace
}  // namespace wayfern
