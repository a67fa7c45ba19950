#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "app/agent_runtime/process/testing/opened_files.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using testing::digestOf;
using testing::kPackageMetadata;
using testing::RuntimePackage;

void replaceText(const fs::path& file, std::string_view from, std::string_view to) {
  std::string text = readTestFile(file);
  text.replace(text.find(from), from.size(), to);
  writeTestFile(file, text);
}

// What one verification checked: the files it digested, and whether it checked the code identities
// (the identity check reads the signed manifest, once for the four executables).
struct Checked {
  int digests = 0;
  bool identities = false;

  bool operator==(const Checked&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Checked& checked) {
    return out << checked.digests << " digests, " << (checked.identities ? "with" : "without") << " identities";
  }
};
// A full verification digests the lock and the metadata and checks the identities; the record's
// shortcut comes after the lock's digest and skips the rest.
constexpr Checked kFull{2, true};
constexpr Checked kShortcut{1, false};

// A package and the reads of its signed manifest.
struct WatchedPackage {
  RuntimePackage package;
  testing::OpenedFiles manifestReads;

  WatchedPackage() { manifestReads.watch(package.manifestPath()); }

  // Verifies the package, which must pass, and tells what that verification checked.
  Checked verify() {
    const int before = package.digestReads();
    const auto verified = package.verify();
    EXPECT_TRUE(verified.has_value()) << verified.error().plainText();
    return {package.digestReads() - before, !manifestReads.take().empty()};
  }
};

// The stamp the record keeps of a file, as its status says without following a link.
std::string stampOnDisk(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + file.string());
  return std::to_string(static_cast<std::int32_t>(status.st_dev)) + ":" + std::to_string(status.st_ino) + ":" +
         std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + ":" +
         std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + ":" +
         std::to_string(status.st_ctim.tv_nsec);
}

void writePrivateFile(const fs::path& file, std::string_view text) {
  writeTestFile(file, text);
  fs::permissions(file, fs::perms(0600));
}

TEST(VadedRuntimePackageLocatorTest, LaysOutThePackageOfEachArchitectureUnderTheResourceRoot) {
  const auto locator = MacOSVadedAppServerBundleLocator::make("/R", "/A.app").value();
  EXPECT_EQ(locator.location(VadedAppServerArchitecture::x86_64),
            (MacOSVadedAppServerBundleLocation{"/R/VadedRuntime/0.156.0", "/R/VadedRuntime/0.156.0/packages/x86_64",
                                               "/R/VadedRuntime/0.156.0/packages/x86_64/bin/vaded-app-server",
                                               "/R/VadedRuntime/0.156.0/packages/x86_64/bin/vaded-code-mode-host",
                                               "/R/VadedRuntime/0.156.0/vaded-runtime-lock.json",
                                               VadedAppServerArchitecture::x86_64}));
  EXPECT_EQ(MacOSVadedAppServerBundleLocator::make(std::nullopt, "/A.app").error(),
            VadedAppServerFailure::runtimeResourceRootMissing("/A.app"));
  EXPECT_EQ(vadedRuntimeVerificationRecordPath("/data/vaded-home"), fs::path("/data/runtime-verification-vaded-home.json"));
}

TEST(VadedRuntimePackageVerifierTest, AcceptsTheBuiltPackageAndRecordsItPrivately) {
  RuntimePackage package;
  EXPECT_EQ(package.verify(), package.location());
  EXPECT_EQ(permissionBits(package.recordPath()), 0600u);
  // The key names the version, the target and the lock the build expects; the files, their stamps.
  const auto record = foundation::readJson(readTestFile(package.recordPath()));
  ASSERT_TRUE(record.has_value()) << "the record is JSON";
  foundation::JsonObject files;
  for (const auto& [path, digest] : package.expectations().arm64.fileDigests) {
    files.emplace(path, stampOnDisk(package.root() / path));
  }
  EXPECT_EQ(*record, foundation::Json(foundation::JsonObject{
                         {"key", "0.156.0|aarch64-apple-darwin|" + package.expectations().lockDigest.rawValue()},
                         {"files", std::move(files)}}));
}

struct PackageTampering {
  std::string name;
  std::function<void(const RuntimePackage&)> change;
  std::function<VadedAppServerFailure(const RuntimePackage&)> failure;
};

TEST(VadedRuntimePackageVerifierTest, RefusesAPackageThatDiffersFromTheBuild) {
  const std::vector<PackageTampering> cases = {
      {"lock missing", [](const RuntimePackage& p) { fs::remove(p.location().lockFileURL); },
       [](const RuntimePackage& p) {
         return VadedAppServerFailure::runtimeLockMissing(p.location().lockFileURL.string());
       }},
      {"lock edited", [](const RuntimePackage& p) { writeTestFile(p.location().lockFileURL, "{}"); },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::runtimeLockDigestMismatch(digestOf("{\"lock\": true}").rawValue(),
                                                                 digestOf("{}").rawValue());
       }},
      {"package root missing", [](const RuntimePackage& p) { fs::remove_all(p.root()); },
       [](const RuntimePackage& p) { return VadedAppServerFailure::packageRootMissing(p.root().string()); }},
      {"hidden extra file", [](const RuntimePackage& p) { writeTestFile(p.root() / "bin/.extra", ""); },
       [](const RuntimePackage&) { return VadedAppServerFailure::unexpectedPackageEntry("bin/.extra"); }},
      {"file missing", [](const RuntimePackage& p) { fs::remove(p.root() / "vaded-path/rg"); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageFileMissing("vaded-path/rg"); }},
      {"symlink in place of a file",
       [](const RuntimePackage& p) {
         fs::remove(p.root() / "vaded-path/rg");
         fs::create_symlink(p.root() / "bin/vaded-code-mode-host", p.root() / "vaded-path/rg");
       },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageEntryInvalid("vaded-path/rg"); }},
      {"pipe in the package", [](const RuntimePackage& p) { ::mkfifo((p.root() / "bin/pipe").c_str(), 0600); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageEntryInvalid("bin/pipe"); }},
      {"metadata target edited",
       [](const RuntimePackage& p) {
         replaceText(p.root() / "vaded-package.json", "aarch64-apple-darwin", "x86_64-apple-darwin");
       },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::packageMetadataMismatch("target", "aarch64-apple-darwin", "x86_64-apple-darwin");
       }},
      {"metadata layout edited",
       [](const RuntimePackage& p) { replaceText(p.root() / "vaded-package.json", "\"layoutVersion\": 1", "\"layoutVersion\": 2"); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageMetadataMismatch("layoutVersion", "1", "2"); }},
      {"metadata member missing",
       [](const RuntimePackage& p) { replaceText(p.root() / "vaded-package.json", "\"pathDir\"", "\"pathDirectory\""); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageMetadataUnreadable(); }},
      {"metadata padded with its meaning unchanged",
       [](const RuntimePackage& p) { replaceText(p.root() / "vaded-package.json", "\"extra\": 7", "\"extra\": 8"); },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::packageFileDigestMismatch("vaded-package.json", digestOf(kPackageMetadata).rawValue(),
                                                                 digestOf(std::string(kPackageMetadata).replace(kPackageMetadata.find("7}"), 1, "8")).rawValue());
       }},
      {"metadata over 64 KiB",
       [](const RuntimePackage& p) { writeTestFile(p.root() / "vaded-package.json", kPackageMetadata + std::string(65536, ' ')); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageMetadataUnreadable(); }},
      {"file in a new directory", [](const RuntimePackage& p) { writeTestFile(p.root() / "vaded-path/more/x", ""); },
       [](const RuntimePackage&) { return VadedAppServerFailure::unexpectedPackageEntry("vaded-path/more/x"); }},
      {"metadata truncated", [](const RuntimePackage& p) { fs::resize_file(p.root() / "vaded-package.json", 0); },
       [](const RuntimePackage&) { return VadedAppServerFailure::packageMetadataUnreadable(); }},
      {"signed file truncated", [](const RuntimePackage& p) { fs::resize_file(p.root() / "vaded-path/rg", 1); },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::codeSignatureInvalid("vaded-path/rg", "validation-status=-3008");
       }},
      {"signed file replaced",
       [](const RuntimePackage& p) {
         writeTestFile(p.root() / "zsh.new", "sh");
         fs::rename(p.root() / "zsh.new", p.root() / "vaded-resources/zsh/bin/zsh");
       },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::codeSignatureInvalid("vaded-resources/zsh/bin/zsh", "validation-status=-3008");
       }},
      {"executable changed", [](const RuntimePackage& p) { writeTestFile(p.root() / "bin/vaded-app-server", "#!/bin/sh\n"); },
       [](const RuntimePackage&) {
         return VadedAppServerFailure::codeSignatureInvalid("bin/vaded-app-server", "validation-status=-3008");
       }},
  };
  for (const auto& tampering : cases) {
    SCOPED_TRACE(tampering.name);
    RuntimePackage package;
    tampering.change(package);
    EXPECT_EQ(package.verify(), std::unexpected(tampering.failure(package)));
    EXPECT_FALSE(fs::exists(package.recordPath()));
  }
  // The same changes made after a verification recorded the package: the record no longer vouches for
  // it, so each is caught, and caught again.
  for (const auto& tampering : cases) {
    SCOPED_TRACE(tampering.name + ", with a record");
    RuntimePackage package;
    ASSERT_TRUE(package.verify().has_value());
    ASSERT_EQ(package.digestReads(), 2);
    ASSERT_TRUE(package.verify().has_value());
    ASSERT_EQ(package.digestReads(), 3) << "the record vouches for the package";
    tampering.change(package);
    EXPECT_EQ(package.verify(), std::unexpected(tampering.failure(package)));
    EXPECT_EQ(package.verify(), std::unexpected(tampering.failure(package)));
  }
}

TEST(VadedRuntimePackageVerifierTest, ReadsTheManifestOnceAndHandsOutTheAppServerItChecked) {
  RuntimePackage package;
  testing::OpenedFiles opened;
  opened.watch(package.manifestPath());
  const auto full = package.verifyBundle();
  ASSERT_TRUE(full.has_value()) << full.error().plainText();
  EXPECT_EQ(opened.take(), std::multiset<fs::path>{package.manifestPath()}) << "once for the four executables";
  const auto shortcut = package.verifyBundle();
  ASSERT_TRUE(shortcut.has_value()) << shortcut.error().plainText();
  EXPECT_EQ(package.digestReads(), 3) << "the record's shortcut digests the lock alone";
  EXPECT_TRUE(opened.take().empty()) << "the record's shortcut checks no code identity";

  struct stat onDisk {};
  ASSERT_EQ(::stat(package.location().executableURL.c_str(), &onDisk), 0);
  for (const auto* bundle : {&*full, &*shortcut}) {
    EXPECT_EQ(bundle->appServer.path(), package.location().executableURL);
    struct stat handedOut {};
    ASSERT_EQ(::fstat(bundle->appServer.descriptor(), &handedOut), 0);
    EXPECT_EQ(handedOut.st_ino, onDisk.st_ino);
    EXPECT_EQ(::fcntl(bundle->appServer.descriptor(), F_GETFD), FD_CLOEXEC);
  }
}

TEST(VadedRuntimePackageVerifierTest, SkipsTheCostlyChecksOnlyForUnchangedFilesAndAPrivateRecord) {
  WatchedPackage watched;
  RuntimePackage& package = watched.package;
  EXPECT_EQ(watched.verify(), kFull);
  EXPECT_EQ(watched.verify(), kShortcut) << "an unchanged package";

  fs::permissions(package.recordPath(), fs::perms(0644));
  EXPECT_EQ(watched.verify(), kFull) << "a record others can read is not trusted";
  EXPECT_EQ(permissionBits(package.recordPath()), 0600u);

  const std::vector<std::pair<std::string, std::function<void()>>> stampChanges = {
      {"a file's time set back",
       [&] {
         const auto rg = package.root() / "vaded-path/rg";
         fs::last_write_time(rg, fs::last_write_time(rg) - std::chrono::hours(1));
       }},
      {"an executable's permissions changed",
       [&] { fs::permissions(package.root() / "bin/vaded-code-mode-host", fs::perms(0700)); }},
      {"the metadata rewritten with its bytes", [&] { writeTestFile(package.root() / "vaded-package.json", kPackageMetadata); }},
  };
  for (const auto& [name, change] : stampChanges) {
    SCOPED_TRACE(name);
    change();
    EXPECT_EQ(watched.verify(), kFull) << "a changed stamp forces the full verification";
    // A change within the file clock's tick is not recorded: the next change could keep its stamp.
    package.waitUntilItsChangesAreOlderThanTheClock();
    (void)watched.verify();
    EXPECT_EQ(watched.verify(), kShortcut) << "the package is recorded again";
  }
}

struct RecordThatDoesNotDecode {
  std::string name;
  std::function<std::string(const RuntimePackage&)> text;
};

TEST(VadedRuntimePackageVerifierTest, IgnoresAndReplacesARecordThatDoesNotDecode) {
  const std::vector<RecordThatDoesNotDecode> cases = {
      {"not JSON", [](const RuntimePackage&) { return std::string("runtime verified\n"); }},
      {"the line form of earlier builds",
       [](const RuntimePackage& p) {
         return "key 0.156.0|aarch64-apple-darwin|" + p.expectations().lockDigest.rawValue() + "\nfile vaded-path/rg " +
                stampOnDisk(p.root() / "vaded-path/rg") + "\n";
       }},
      {"no key", [](const RuntimePackage&) { return std::string(R"({"files": {}})"); }},
      {"a stamp that is no text",
       [](const RuntimePackage& p) {
         return R"({"key": "0.156.0|aarch64-apple-darwin|)" + p.expectations().lockDigest.rawValue() +
                R"(", "files": {"vaded-path/rg": 7}})";
       }},
  };
  for (const auto& record : cases) {
    SCOPED_TRACE(record.name);
    WatchedPackage watched;
    ASSERT_EQ(watched.verify(), kFull);
    writePrivateFile(watched.package.recordPath(), record.text(watched.package));
    EXPECT_EQ(watched.verify(), kFull);
    EXPECT_NE(foundation::readJson(readTestFile(watched.package.recordPath())).value().find("files"), nullptr) << "replaced";
    EXPECT_EQ(watched.verify(), kShortcut);
  }
}

struct ChangeOutsideTheStampedFiles {
  std::string name;
  std::function<void(const RuntimePackage&)> change;
  std::function<void(const RuntimePackage&)> undo;
  std::function<VadedAppServerFailure(const RuntimePackage&)> failure;
};

// The lock's digest, the listing and the metadata run before the record is read: a record that still
// vouches for every package file lets neither a changed lock nor an added entry through.
TEST(VadedRuntimePackageVerifierTest, RefusesAChangedLockOrAnAddedEntryThatTheRecordCannotSee) {
  const std::string lock = "{\"lock\": true}";
  const std::vector<ChangeOutsideTheStampedFiles> cases = {
      {"an entry added", [](const RuntimePackage& p) { writeTestFile(p.root() / "bin/.extra", ""); },
       [](const RuntimePackage& p) { fs::remove(p.root() / "bin/.extra"); },
       [](const RuntimePackage&) { return VadedAppServerFailure::unexpectedPackageEntry("bin/.extra"); }},
      {"the lock changed", [](const RuntimePackage& p) { writeTestFile(p.location().lockFileURL, "{}"); },
       [&](const RuntimePackage& p) { writeTestFile(p.location().lockFileURL, lock); },
       [&](const RuntimePackage&) {
         return VadedAppServerFailure::runtimeLockDigestMismatch(digestOf(lock).rawValue(), digestOf("{}").rawValue());
       }},
  };
  for (const auto& tampering : cases) {
    SCOPED_TRACE(tampering.name);
    WatchedPackage watched;
    RuntimePackage& package = watched.package;
    ASSERT_EQ(watched.verify(), kFull);
    const std::string record = readTestFile(package.recordPath());
    tampering.change(package);
    EXPECT_EQ(package.verify(), std::unexpected(tampering.failure(package)));
    EXPECT_EQ(readTestFile(package.recordPath()), record) << "a failed verification writes nothing";
    // Undone, the package takes the shortcut again: the record vouched for its files all along.
    tampering.undo(package);
    (void)watched.manifestReads.take();
    EXPECT_EQ(watched.verify(), kShortcut);
  }
}

TEST(VadedRuntimePackageVerifierTest, DoesNotFollowARecordThatIsASymbolicLink) {
  RuntimePackage package;
  ASSERT_TRUE(package.verify().has_value());
  const auto planted = package.recordPath().string() + ".planted";
  fs::rename(package.recordPath(), planted);
  fs::create_symlink(planted, package.recordPath());
  ASSERT_TRUE(package.verify().has_value());
  EXPECT_EQ(package.digestReads(), 4);
}

}  // namespace
}  // namespace wayfern
