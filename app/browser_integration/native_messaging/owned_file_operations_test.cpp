#include "app/browser_integration/native_messaging/owned_file_operations.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/testing/manifest_failure_printing.hpp"
#include "app/browser_integration/native_messaging/testing/scripted_owned_file_calls.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using Policy = OwnedPathPolicy;
using testing::OwnedFileCall;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;

constexpr ::uid_t kOtherUser = 65534;

class OwnedFileOperationsTest : public ::testing::Test {
 protected:
  std::string path(const std::string& relative) const { return (root_.path() / relative).string(); }

  std::string makeDirectory(const std::string& relative, ::mode_t mode) const {
    const std::string directory = path(relative);
    std::filesystem::create_directories(directory);
    ::chmod(directory.c_str(), mode);
    return directory;
  }
  std::string makeFile(const std::string& relative, std::string_view bytes, ::mode_t mode = 0600) const {
    const std::string file = path(relative);
    foundation::testing::writeTestFile(file, bytes);
    ::chmod(file.c_str(), mode);
    return file;
  }
  static void giveToOtherUser(const std::string& target) { ASSERT_EQ(::lchown(target.c_str(), kOtherUser, kOtherUser), 0); }
  static struct stat lstatOf(const std::string& target) {
    struct stat status {};
    EXPECT_EQ(::lstat(target.c_str(), &status), 0);
    return status;
  }
  // The names in a folder, for "nothing was left behind".
  std::vector<std::string> namesIn(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  foundation::testing::TemporaryDirectory root_;
  testing::ScriptedOwnedFileCalls calls_;
  OwnedFileOperations operations_{calls_};
};

TEST_F(OwnedFileOperationsTest, DirectoriesAreCheckedForTypeOwnerAndModeUnderEachPolicy) {
  struct Case {
    const char* name;
    ::mode_t mode;
    Policy policy;
    std::optional<const char*> reason;
  };
  const Case cases[] = {
      {"private 0700", 0700, Policy::exactPrivate, std::nullopt},
      {"private 0750", 0750, Policy::exactPrivate, "permissions"},
      {"owner access 0755", 0755, Policy::ownerFullAccess, std::nullopt},
      {"owner access 0500", 0500, Policy::ownerFullAccess, "permissions"},
      {"owner access set-group-id", 02755, Policy::ownerFullAccess, "permissions"},
      {"owner access sticky", 01700, Policy::ownerFullAccess, "permissions"},
      {"manifest folder 0755", 0755, Policy::manifestReadable, std::nullopt},
      {"manifest folder 0300", 0300, Policy::manifestReadable, "permissions"},
      {"any mode 0000", 0000, Policy::anyMode, std::nullopt},
      {"any mode set-user-id", 04555, Policy::anyMode, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = makeDirectory(c.name, c.mode);
    auto verified = operations_.verifyOwnedDirectory(lstatOf(directory), directory, c.policy);
    if (c.reason) {
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.error(), ManifestFailure::directorySecurityViolation({directory, *c.reason}));
    } else {
      EXPECT_TRUE(verified) << verified.error().describe();
    }
  }
}

TEST_F(OwnedFileOperationsTest, ALinkAFileOrAnotherUsersFolderIsNoOwnedDirectory) {
  const std::string real = makeDirectory("real", 0700);
  const std::string link = path("link");
  std::filesystem::create_directory_symlink(real, link);
  const std::string file = makeFile("file", "x");
  const std::string foreign = makeDirectory("foreign", 0700);
  giveToOtherUser(foreign);
  for (const auto& [target, reason] : {std::pair{link, "symbolic-link"}, std::pair{file, "not-directory"},
                                       std::pair{foreign, "owner"}}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(operations_.ownedDirectoryExists(target, Policy::anyMode).error(),
              ManifestFailure::directorySecurityViolation({target, reason}));
  }
  EXPECT_EQ(operations_.ownedDirectoryExists(path("missing"), Policy::anyMode).value(), false);
  EXPECT_EQ(operations_.ownedDirectoryExists(real, Policy::exactPrivate).value(), true);
}

TEST_F(OwnedFileOperationsTest, AFolderSwappedBetweenItsCheckAndItsOpenIsCaught) {
  const std::string directory = makeDirectory("checked", 0700);
  const std::string other = makeDirectory("other", 0700);
  calls_.before = [&](OwnedFileCall call, const std::string& target) {
    if (call == OwnedFileCall::open && target == directory) {
      std::filesystem::rename(directory, path("checked-away"));
      std::filesystem::rename(other, directory);
    }
    return 0;
  };
  EXPECT_EQ(operations_.ownedDirectoryExists(directory, Policy::exactPrivate).error(),
            ManifestFailure::directorySecurityViolation({directory, "identity-changed"}));
}

TEST_F(OwnedFileOperationsTest, EnsuringAnExistingFolderRepairsOnlyWhatItMay) {
  struct Case {
    ::mode_t mode;
    Policy policy;
    ::mode_t modeAfter;
    std::optional<const char*> reason;
  };
  const Case cases[] = {
      {0755, Policy::exactPrivate, 0700, std::nullopt},
      {0777, Policy::exactPrivate, 0700, std::nullopt},
      {0700, Policy::exactPrivate, 0700, std::nullopt},
      {0500, Policy::exactPrivate, 0500, "permissions"},
      {02700, Policy::exactPrivate, 02700, "permissions"},
      {0755, Policy::manifestReadable, 0755, std::nullopt},
      {0555, Policy::manifestReadable, 0555, "permissions"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    const std::string directory = makeDirectory("d" + std::to_string(index++), c.mode);
    auto ensured = operations_.ensureOwnedDirectory(directory, c.policy);
    if (c.reason) {
      ASSERT_FALSE(ensured);
      EXPECT_EQ(ensured.error(), ManifestFailure::directorySecurityViolation({directory, *c.reason}));
    } else {
      EXPECT_TRUE(ensured) << ensured.error().describe();
    }
    EXPECT_EQ(permissionBits(directory), c.modeAfter);
  }
}

TEST_F(OwnedFileOperationsTest, EnsuringCreatesMissingFoldersFromTheTopDownEachPrivate) {
  const std::string top = path("a");
  const std::string deepest = path("a/b/c");
  ASSERT_TRUE(operations_.ensureOwnedDirectory(deepest, Policy::exactPrivate));
  std::vector<std::string> created;
  for (const auto& made : calls_.made) {
    if (made.call == OwnedFileCall::mkdir) created.push_back(made.path);
  }
  EXPECT_EQ(created, (std::vector<std::string>{top, path("a/b"), deepest}));
  for (const auto& directory : created) EXPECT_EQ(permissionBits(directory), 0700u) << directory;
}

TEST_F(OwnedFileOperationsTest, EnsuringStopsAtAnAncestorOfAnotherUserButNotAtTheRoot) {
  const std::string foreign = makeDirectory("foreign", 0777);
  giveToOtherUser(foreign);
  EXPECT_EQ(operations_.ensureOwnedDirectory(foreign + "/mine", Policy::exactPrivate).error(),
            ManifestFailure::directorySecurityViolation({foreign, "owner"}));
  EXPECT_FALSE(std::filesystem::exists(foreign + "/mine"));

  struct stat root = lstatOf("/");
  root.st_uid = kOtherUser;
  EXPECT_TRUE(operations_.verifyExistingAncestorDirectory(root, "/"));
  struct stat notRoot = lstatOf(root_.path());
  notRoot.st_uid = kOtherUser;
  EXPECT_EQ(operations_.verifyExistingAncestorDirectory(notRoot, root_.path()).error(),
            ManifestFailure::directorySecurityViolation({root_.path(), "owner"}));
}

TEST_F(OwnedFileOperationsTest, AFolderMadeMeanwhileByUsIsAcceptedAndOneOfAnotherUserIsNot) {
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours);
    const std::string directory = path(ours ? "ours" : "theirs");
    calls_.before = [&](OwnedFileCall call, const std::string& target) {
      if (call == OwnedFileCall::mkdir && target == directory) {
        ::mkdir(directory.c_str(), 0700);
        if (!ours) giveToOtherUser(directory);
      }
      return 0;
    };
    auto ensured = operations_.ensureOwnedDirectory(directory, Policy::exactPrivate);
    if (ours) EXPECT_TRUE(ensured);
    else EXPECT_EQ(ensured.error(), ManifestFailure::directorySecurityViolation({directory, "owner"}));
  }
}

TEST_F(OwnedFileOperationsTest, ReadingChecksTheFileAndItsSize) {
  struct Case {
    const char* name;
    std::size_t bytes;
    ::mode_t mode;
    Policy policy;
    std::optional<const char*> reason;
  };
  const Case cases[] = {
      {"at the limit", 65536, 0600, Policy::exactPrivate, std::nullopt},
      {"one over", 65537, 0600, Policy::exactPrivate, "size"},
      {"empty", 0, 0600, Policy::exactPrivate, std::nullopt},
      {"manifest 0644", 10, 0644, Policy::manifestReadable, std::nullopt},
      {"receipt 0644", 10, 0644, Policy::exactPrivate, "permissions"},
      {"manifest 0664", 10, 0664, Policy::manifestReadable, "permissions"},
      {"receipt 0400", 10, 0400, Policy::exactPrivate, "permissions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content(c.bytes, 'x');
    const std::string file = makeFile(c.name, content, c.mode);
    auto read = operations_.readOwnedFileIfPresent(file, c.policy);
    if (c.reason) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), ManifestFailure::fileSecurityViolation({file, *c.reason}));
    } else {
      EXPECT_EQ(read.value(), content);
    }
  }
}

TEST_F(OwnedFileOperationsTest, ReadingRefusesWhatIsNoOwnedRegularFile) {
  const std::string real = makeFile("real", "x");
  const std::string link = path("link");
  std::filesystem::create_symlink(real, link);
  const std::string pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string foreign = makeFile("foreign", "x");
  giveToOtherUser(foreign);
  for (const auto& [target, reason] : {std::pair{link, "symbolic-link"}, std::pair{pipe, "not-regular-file"},
                                       std::pair{foreign, "owner"}}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(operations_.readOwnedFileIfPresent(target, Policy::anyMode).error(),
              ManifestFailure::fileSecurityViolation({target, reason}));
  }
  EXPECT_EQ(operations_.readOwnedFileIfPresent(path("absent"), Policy::anyMode).value(), std::nullopt);
}

TEST_F(OwnedFileOperationsTest, AFileSwappedBetweenItsCheckAndItsOpenIsCaughtWithoutBlocking) {
  const std::string file = makeFile("file", "ours");
  const std::string other = makeFile("other", "theirs");
  const std::string pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string replacement;
    const char* reason;
  };
  for (const auto& [replacement, reason] : {Case{other, "identity-changed"}, Case{pipe, "not-regular-file"}}) {
    SCOPED_TRACE(replacement);
    calls_.before = [&](OwnedFileCall call, const std::string& target) {
      if (call == OwnedFileCall::open && target == file) std::filesystem::rename(replacement, file);
      return 0;
    };
    EXPECT_EQ(operations_.readOwnedFileIfPresent(file, Policy::anyMode).error(),
              ManifestFailure::fileSecurityViolation({file, reason}));
  }
}

TEST_F(OwnedFileOperationsTest, CreatingWritesAPrivateFileThroughADottedTemporaryName) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string target = directory + "/receipt.json";
  ASSERT_TRUE(operations_.replaceOwnedFile("content", target, std::nullopt, Policy::exactPrivate));
  EXPECT_EQ(readTestFile(target), "content");
  EXPECT_EQ(permissionBits(target), 0600u);
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"receipt.json"});
  const auto rename = std::ranges::find(calls_.made, OwnedFileCall::renameNoReplace, &testing::ScriptedOwnedFileCalls::Made::call);
  ASSERT_NE(rename, calls_.made.end());
  EXPECT_TRUE(std::regex_match(rename->path, std::regex(directory + "/\\.receipt\\.json\\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.tmp")))
      << rename->path;
  EXPECT_EQ(rename->secondPath, target);
  const bool syncedFolder = std::ranges::any_of(calls_.made, [&](const auto& made) {
    return made.call == OwnedFileCall::fsync && made.path == directory;
  });
  EXPECT_TRUE(syncedFolder);
}

TEST_F(OwnedFileOperationsTest, CreatingNeverReplacesWhatIsThere) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string ours = makeFile("owned/ours", "old");
  const std::string foreign = makeFile("owned/foreign", "theirs");
  giveToOtherUser(foreign);
  const std::string link = directory + "/link";
  std::filesystem::create_symlink(ours, link);
  const std::pair<std::string, ManifestFailure> cases[] = {
      {ours, ManifestFailure::atomicWriteFailed({ours, "exclusive-target-exists", EEXIST})},
      {foreign, ManifestFailure::fileSecurityViolation({foreign, "owner"})},
      {link, ManifestFailure::fileSecurityViolation({link, "symbolic-link"})},
  };
  for (const auto& [target, failure] : cases) {
    SCOPED_TRACE(target);
    EXPECT_EQ(operations_.replaceOwnedFile("new", target, std::nullopt, Policy::anyMode).error(), failure);
  }
  EXPECT_EQ(readTestFile(ours), "old");
  EXPECT_EQ(readTestFile(foreign), "theirs");
  EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"foreign", "link", "ours"}));
}

TEST_F(OwnedFileOperationsTest, AFileAppearingJustBeforeTheRenameIsKept) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string target = directory + "/manifest.json";
  calls_.before = [&](OwnedFileCall call, const std::string&) {
    if (call == OwnedFileCall::renameNoReplace) foundation::testing::writeTestFile(target, "theirs");
    return 0;
  };
  EXPECT_EQ(operations_.replaceOwnedFile("ours", target, std::nullopt, Policy::exactPrivate).error(),
            ManifestFailure::atomicWriteFailed({target, "rename-exclusive", EEXIST}));
  EXPECT_EQ(readTestFile(target), "theirs");
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"manifest.json"});
}

TEST_F(OwnedFileOperationsTest, WritingOverTheLimitOrIntoAMissingFolderWritesNothing) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string target = directory + "/file";
  EXPECT_EQ(operations_.replaceOwnedFile(std::string(65537, 'x'), target, std::nullopt, Policy::exactPrivate).error(),
            ManifestFailure::atomicWriteFailed({target, "size", EFBIG}));
  EXPECT_TRUE(operations_.replaceOwnedFile(std::string(65536, 'x'), target, std::nullopt, Policy::exactPrivate));
  const std::string missing = path("missing");
  EXPECT_EQ(operations_.replaceOwnedFile("x", missing + "/file", std::nullopt, Policy::exactPrivate).error(),
            ManifestFailure::directoryUnavailable({missing, "missing", ENOENT}));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(OwnedFileOperationsTest, AFailedTemporaryWriteLeavesNoTemporaryFile) {
  const std::string directory = makeDirectory("owned", 0700);
  for (const auto& [call, stage] : {std::pair{OwnedFileCall::write, "write-temporary"},
                                    std::pair{OwnedFileCall::fsync, "fsync-temporary"},
                                    std::pair{OwnedFileCall::close, "close-temporary"}}) {
    SCOPED_TRACE(stage);
    std::string temporary;
    calls_.before = [&](OwnedFileCall made, const std::string& target) {
      if (made == OwnedFileCall::open && target.ends_with(".tmp")) temporary = target;
      return made == call && target.ends_with(".tmp") ? ENOSPC : 0;
    };
    auto written = operations_.replaceOwnedFile("bytes", directory + "/file", std::nullopt, Policy::exactPrivate);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), ManifestFailure::atomicWriteFailed({temporary, stage, ENOSPC}));
    EXPECT_TRUE(namesIn(directory).empty());
  }
}

TEST_F(OwnedFileOperationsTest, ReplacingSwapsOnlyTheExpectedContent) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string target = makeFile("owned/manifest.json", "old", 0644);
  EXPECT_EQ(operations_.replaceOwnedFile("new", target, std::string_view("other"), Policy::manifestReadable).error(),
            ManifestFailure::fileSecurityViolation({target, "content-changed"}));
  EXPECT_EQ(readTestFile(target), "old");
  EXPECT_EQ(permissionBits(target), 0644u);
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"manifest.json"});

  ASSERT_TRUE(operations_.replaceOwnedFile("new", target, std::string_view("old"), Policy::manifestReadable));
  EXPECT_EQ(readTestFile(target), "new");
  EXPECT_EQ(permissionBits(target), 0600u);
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"manifest.json"});
}

TEST_F(OwnedFileOperationsTest, AFailedReplacementIsRolledBackOrReportsWhatIsLeft) {
  struct Case {
    const char* name;
    std::function<int(OwnedFileCall, int& exchanges, int& unlinks)> fault;
    std::function<ManifestFailure(const std::string& target, const std::string& temporary)> failure;
    // "changed" stands for a manifest another program rewrote after it was read: the swap is undone.
    const char* contentBefore;
    const char* contentAfter;
    std::size_t filesAfter;
  };
  const Case cases[] = {
      {"swap refused",
       [](OwnedFileCall call, int& exchanges, int&) { return call == OwnedFileCall::renameExchange && ++exchanges == 1 ? EINVAL : 0; },
       [](const std::string& target, const std::string&) { return ManifestFailure::atomicWriteFailed({target, "rename-swap", EINVAL}); },
       "old", "old", 1},
      {"swap back refused",
       [](OwnedFileCall call, int& exchanges, int&) { return call == OwnedFileCall::renameExchange && ++exchanges == 2 ? EIO : 0; },
       [](const std::string& target, const std::string&) { return ManifestFailure::rollbackFailed({target, EIO}); }, "changed",
       "new", 2},
      {"new bytes not removed after the swap back",
       [](OwnedFileCall call, int&, int& unlinks) { return call == OwnedFileCall::unlink && ++unlinks == 1 ? EBUSY : 0; },
       [](const std::string&, const std::string& temporary) { return ManifestFailure::rollbackFailed({temporary, EBUSY}); },
       "changed", "changed", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory folder;
    const std::string target = (folder.path() / "manifest.json").string();
    foundation::testing::writeTestFile(target, c.contentBefore);
    ::chmod(target.c_str(), 0600);
    int exchanges = 0;
    int unlinks = 0;
    std::string temporary;
    calls_.before = [&](OwnedFileCall call, const std::string& made) {
      if (call == OwnedFileCall::open && made.ends_with(".tmp")) temporary = made;
      return c.fault(call, exchanges, unlinks);
    };
    auto replaced = operations_.replaceOwnedFile("new", target, std::string_view("old"), Policy::exactPrivate);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), c.failure(target, temporary));
    EXPECT_EQ(readTestFile(target), c.contentAfter);
    EXPECT_EQ(namesIn(folder.path()).size(), c.filesAfter);
  }
}

TEST_F(OwnedFileOperationsTest, RemovingTakesOnlyTheExpectedContent) {
  const std::string directory = makeDirectory("owned", 0755);
  const std::string target = makeFile("owned/manifest.json", "ours");
  EXPECT_EQ(operations_.removeOwnedFile(target, "other", Policy::exactPrivate).error(),
            ManifestFailure::fileSecurityViolation({target, "content-changed-before-removal"}));
  EXPECT_EQ(readTestFile(target), "ours");
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"manifest.json"});

  const auto staged = std::ranges::find(calls_.made, OwnedFileCall::renameNoReplace, &testing::ScriptedOwnedFileCalls::Made::call);
  ASSERT_NE(staged, calls_.made.end());
  EXPECT_TRUE(std::regex_match(staged->secondPath, std::regex(directory + "/\\.manifest\\.json\\.[0-9a-f-]{36}\\.removing")))
      << staged->secondPath;

  ASSERT_TRUE(operations_.removeOwnedFile(target, "ours", Policy::exactPrivate));
  EXPECT_TRUE(namesIn(directory).empty());
  EXPECT_EQ(operations_.removeOwnedFile(target, "ours", Policy::exactPrivate).error(),
            ManifestFailure::removalFailed({target, ENOENT}));
}

TEST_F(OwnedFileOperationsTest, ALinkOrAForeignFileIsPutBackInsteadOfRemoved) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string real = makeFile("real", "ours");
  const std::string link = directory + "/link";
  std::filesystem::create_symlink(real, link);
  // The check that refuses it reads the file under its staging name.
  const auto refused = operations_.removeOwnedFile(link, "ours", Policy::exactPrivate).error();
  EXPECT_EQ(refused.kind(), ManifestFailure::Case::fileSecurityViolation);
  EXPECT_EQ(std::get<NativeMessagingPathReason>(refused.payload()).reason, "symbolic-link");
  EXPECT_TRUE(std::get<NativeMessagingPathReason>(refused.payload()).path.ends_with(".removing"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"link"});
}

TEST_F(OwnedFileOperationsTest, AFailedRestoreLeavesTheFileUnderItsStagingName) {
  const std::string directory = makeDirectory("owned", 0700);
  const std::string target = makeFile("owned/manifest.json", "theirs");
  int renames = 0;
  calls_.before = [&](OwnedFileCall call, const std::string&) {
    return call == OwnedFileCall::renameNoReplace && ++renames == 2 ? EIO : 0;
  };
  EXPECT_EQ(operations_.removeOwnedFile(target, "ours", Policy::exactPrivate).error(), ManifestFailure::rollbackFailed({target, EIO}));
  const auto names = namesIn(directory);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names.front().ends_with(".removing"));
}

TEST(OwnedFileOperations, OwnershipDirectoryPathsMustBeStandardAndBelowTheRoot) {
  for (const char* valid : {"/a", "/home/u/.local/share/Corvane Talvo/Browser/Native Messaging Registrations"}) {
    EXPECT_EQ(OwnedFileOperations::validatedOwnershipDirectoryPath(valid).value(), valid);
  }
  for (const std::string& invalid : std::vector<std::string>{"", "/", "relative", "/a/../b", "/a/./b", "/a//b", "/a/", std::string("/a\0b", 4)}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(OwnedFileOperations::validatedOwnershipDirectoryPath(invalid).error(),
              ManifestFailure::invalidOwnershipDirectoryPath(invalid));
  }
}

}  // namespace
}  // namespace wayfern
