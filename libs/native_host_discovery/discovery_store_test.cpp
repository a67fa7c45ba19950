#include "libs/native_host_discovery/discovery_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace native_host_discovery {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr ::uid_t kNobody = 65534;

CorvaneZurireviNativeHostDiscoveryRecord recordWithID(std::string discoveryID) {
  return {.bridgeProtocolVersion = "2.0.0",
          .browserInstanceID = "b",
          .connectionID = "c",
          .discoveryID = std::move(discoveryID),
          .hostNonce = "n",
          .socketPath = "/s/nh.sock",
          .hostProcessIdentifier = static_cast<std::int32_t>(::getpid()),
          .hostSigningIdentifier = std::string(kNativeHostSigningIdentifier),
          .hostSigningTeamIdentifier = "0A1B2C3D4E",
          .extensionVersion = "1.0.5",
          .localTransportVersion = "1.0.0",
          .zurireviAPIProtocolVersion = "1.0.0"};
}

constexpr std::string_view kDiscoveryID = "0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f";

std::string refusalReason(const std::expected<void, DiscoveryStoreFailure>& result) {
  if (result) return "accepted";
  return std::get<DirectoryRefusal>(result.error().payload()).reason;
}

std::size_t entryCount(const fs::path& directory) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(SecureDirectory, CreatesEveryMissingDirectoryPrivate) {
  TemporaryDirectory root;
  const foundation::testing::ScopedUmask permissiveUmask(0);
  const fs::path leaf = root.path() / "a" / "b" / "c";
  ASSERT_EQ(refusalReason(ensureSecureDirectory(leaf)), "accepted");
  for (const auto& created : {root.path() / "a", root.path() / "a" / "b", leaf}) {
    EXPECT_EQ(permissionBits(created), 0700u) << created;
  }
}

TEST(SecureDirectory, RepairsOnlyTheModeOfItsOwnRealDirectory) {
  TemporaryDirectory root;
  const fs::path target = root.path() / "target";
  fs::create_directory(target);
  ::chmod(target.c_str(), 0755);
  const struct {
    std::string name;
    fs::path directory;
    std::string expectedReason;
    fs::path untouched;  // keeps its mode 0755
  } cases[] = {
      {"a link to a directory is refused before any chmod", root.path() / "link", "identity-or-mode-mismatch", target},
      {"a file in its place", root.path() / "file", "create-failed", {}},
      {"another user's directory", root.path() / "theirs", "chmod-failed", root.path() / "theirs"},
      {"its own 0755 directory", target, "accepted", {}},
  };
  fs::create_directory_symlink(target, root.path() / "link");
  writeTestFile(root.path() / "file", "x");
  fs::create_directory(root.path() / "theirs");
  ::chmod((root.path() / "theirs").c_str(), 0755);
  ASSERT_EQ(::chown((root.path() / "theirs").c_str(), kNobody, kNobody), 0);
  for (const auto& testCase : cases) {
    EXPECT_EQ(refusalReason(ensureSecureDirectory(testCase.directory)), testCase.expectedReason) << testCase.name;
    if (!testCase.untouched.empty()) {
      EXPECT_EQ(permissionBits(testCase.untouched), 0755u) << testCase.name;
    }
  }
  EXPECT_EQ(permissionBits(target), 0700u);
}

TEST(DiscoveryStore, PublishesAPrivateCompleteRecordAndLeavesNoTemporaryFile) {
  TemporaryDirectory root;
  const foundation::testing::ScopedUmask permissiveUmask(0);
  const CorvaneZurireviNativeHostDiscoveryStore store(root.path());
  const auto record = recordWithID(std::string(kDiscoveryID));
  const auto publication = store.publish(record);
  ASSERT_TRUE(publication) << publication.error().describe();
  EXPECT_EQ(publication->recordPath, root.path() / (std::string(kDiscoveryID) + ".json"));
  EXPECT_EQ(permissionBits(publication->recordPath), 0600u);
  EXPECT_EQ(decodeDiscoveryRecord(readTestFile(publication->recordPath)), record);
  EXPECT_EQ(entryCount(root.path()), 1u);
  struct ::stat status {};
  ASSERT_EQ(::lstat(publication->recordPath.c_str(), &status), 0);
  EXPECT_EQ(publication->fileIdentity, fileIdentityOf(status));
}

TEST(DiscoveryStore, NeverReplacesWhatAlreadyHasTheRecordsName) {
  const struct {
    std::string name;
    void (*occupy)(const fs::path&);
  } cases[] = {
      {"file", [](const fs::path& path) { writeTestFile(path, "theirs"); }},
      {"directory", [](const fs::path& path) { fs::create_directory(path); }},
      {"dangling link", [](const fs::path& path) { fs::create_symlink("/nonexistent/target", path); }},
  };
  for (const auto& testCase : cases) {
    TemporaryDirectory root;
    const fs::path recordPath = root.path() / (std::string(kDiscoveryID) + ".json");
    testCase.occupy(recordPath);
    const auto publication = CorvaneZurireviNativeHostDiscoveryStore(root.path()).publish(recordWithID(std::string(kDiscoveryID)));
    ASSERT_FALSE(publication) << testCase.name;
    EXPECT_EQ(publication.error(), DiscoveryStoreFailure::discoveryWriteFailed({recordPath.string(), EEXIST}))
        << testCase.name;
    EXPECT_EQ(entryCount(root.path()), 1u) << testCase.name;
  }
}

TEST(DiscoveryStore, RefusesADiscoveryIdThatIsNoUuid) {
  TemporaryDirectory root;
  fs::create_directory(root.path() / "inner");
  for (const std::string id : {"", "../escape", "inner/x", "not-a-uuid"}) {
    const auto publication = CorvaneZurireviNativeHostDiscoveryStore(root.path() / "inner").publish(recordWithID(id));
    ASSERT_FALSE(publication) << id;
    EXPECT_EQ(std::get<RecordFileError>(publication.error().payload()).code, EINVAL) << id;
  }
  EXPECT_EQ(entryCount(root.path()), 1u);
  EXPECT_EQ(entryCount(root.path() / "inner"), 0u);
}

TEST(DiscoveryStore, RemovesOnlyTheFileItWrote) {
  const struct {
    std::string name;
    void (*meddle)(const fs::path&);
    std::optional<int> failureCode;
    bool fileRemains;
  } cases[] = {
      {"untouched", [](const fs::path&) {}, std::nullopt, false},
      {"deleted by someone else", [](const fs::path& path) { fs::remove(path); }, std::nullopt, false},
      {"replaced by another file",
       [](const fs::path& path) {
         // Made while the old one still exists, so it cannot get the old inode back.
         writeTestFile(path.string() + ".new", "another");
         fs::rename(path.string() + ".new", path);
       },
       EPERM, true},
      {"replaced by a directory",
       [](const fs::path& path) {
         fs::create_directory(path.string() + ".new");
         fs::remove(path);
         fs::rename(path.string() + ".new", path);
       },
       EPERM, true},
  };
  for (const auto& testCase : cases) {
    TemporaryDirectory root;
    const CorvaneZurireviNativeHostDiscoveryStore store(root.path());
    const auto publication = store.publish(recordWithID(std::string(kDiscoveryID)));
    ASSERT_TRUE(publication);
    testCase.meddle(publication->recordPath);
    const auto removal = store.remove(*publication);
    if (testCase.failureCode) {
      ASSERT_FALSE(removal) << testCase.name;
      EXPECT_EQ(removal.error(), DiscoveryStoreFailure::discoveryCleanupFailed(
                                     {publication->recordPath.string(), *testCase.failureCode}))
          << testCase.name;
    } else {
      EXPECT_TRUE(removal) << testCase.name;
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(publication->recordPath)), testCase.fileRemains) << testCase.name;
  }
}

}  // namespace
}  // namespace native_host_discovery
