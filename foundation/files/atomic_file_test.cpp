#include "foundation/files/atomic_file.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/file_size_limit.hpp"
#include "foundation/testing/temporary_directory.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace foundation {
namespace {

using testing::TemporaryDirectory;
using testing::ScopedUmask;
using testing::readTestFile;

namespace fs = std::filesystem;
using Stage = AtomicWriteFailure::Stage;

void writePlainFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

::mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Every name in the directory, hidden ones included: a leftover temporary file shows up here.
std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

std::string binaryContent(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>(index * 13 % 256);
  return bytes;
}

TEST(WriteFileAtomically, NewFileHasExactlyTheContent) {
  const std::array contents = {std::string(), std::string("settings = 1\n"), binaryContent(3 * 1024 * 1024 + 5)};
  const TemporaryDirectory directory;
  for (const auto& content : contents) {
    SCOPED_TRACE(content.size());
    const fs::path target = directory.path() / ("file-" + std::to_string(content.size()));
    ASSERT_TRUE(writeFileAtomically(target, content).has_value());
    EXPECT_EQ(readTestFile(target), content);
  }
  EXPECT_EQ(namesIn(directory.path()).size(), contents.size());
}

TEST(WriteFileAtomically, ByteSpanOverloadWritesTheSameBytes) {
  const TemporaryDirectory directory;
  const std::array<std::uint8_t, 4> bytes = {0x00, 0xFF, 0x0A, 0x7F};
  const fs::path target = directory.path() / "bytes";
  ASSERT_TRUE(writeFileAtomically(target, std::span<const std::uint8_t>(bytes)).has_value());
  EXPECT_EQ(readTestFile(target), std::string("\x00\xFF\x0A\x7F", 4));
}

TEST(WriteFileAtomically, ModeIsAppliedExactlyWhateverTheUmask) {
  struct ModeCase {
    std::optional<::mode_t> requested;  // nothing: the default
    ::mode_t umask;
    ::mode_t expected;
  };
  constexpr std::array cases = {
      ModeCase{std::nullopt, 0000, 0600},
      ModeCase{std::nullopt, 0077, 0600},
      ModeCase{std::nullopt, 0777, 0600},
      ModeCase{0644, 0077, 0644},
      ModeCase{0640, 0022, 0640},
  };
  const TemporaryDirectory directory;
  int index = 0;
  for (const auto& entry : cases) {
    SCOPED_TRACE(index);
    const fs::path target = directory.path() / ("file-" + std::to_string(index++));
    AtomicWriteOptions options;
    if (entry.requested) options.mode = *entry.requested;
    {
      const ScopedUmask mask(entry.umask);
      ASSERT_TRUE(writeFileAtomically(target, "content", options).has_value());
    }
    EXPECT_EQ(permissionsOf(target), entry.expected);
  }
}

TEST(WriteFileAtomically, ReplaceExistingPutsTheNewContentAndModeInPlace) {
  const TemporaryDirectory directory;
  const fs::path target = directory.path() / "state.json";
  writePlainFile(target, "old content that is longer than the new one");
  fs::permissions(target, fs::perms(0644));

  ASSERT_TRUE(writeFileAtomically(target, "new").has_value());
  EXPECT_EQ(readTestFile(target), "new");
  EXPECT_EQ(permissionsOf(target), 0600u);
  EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"state.json"});
}

TEST(WriteFileAtomically, ReplaceExistingReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const TemporaryDirectory directory;
  const fs::path elsewhere = directory.path() / "elsewhere";
  writePlainFile(elsewhere, "must stay");
  const fs::path target = directory.path() / "target";
  fs::create_symlink(elsewhere, target);

  ASSERT_TRUE(writeFileAtomically(target, "new").has_value());
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readTestFile(target), "new");
  EXPECT_EQ(readTestFile(elsewhere), "must stay");
}

TEST(WriteFileAtomically, FailIfExistsCreatesAMissingFile) {
  const TemporaryDirectory directory;
  const fs::path target = directory.path() / "fresh";
  ASSERT_TRUE(writeFileAtomically(target, "first", {.replace = ReplacePolicy::failIfExists}).has_value());
  EXPECT_EQ(readTestFile(target), "first");
  EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"fresh"});
}

TEST(WriteFileAtomically, FailIfExistsNeverReplacesWhatIsAlreadyThere) {
  struct ExistingCase {
    std::string_view kind;
    std::function<void(const fs::path&)> create;
  };
  const std::array cases = {
      ExistingCase{"regular file", [](const fs::path& path) { writePlainFile(path, "old"); }},
      ExistingCase{"dangling symbolic link", [](const fs::path& path) { fs::create_symlink("nowhere", path); }},
      ExistingCase{"directory", [](const fs::path& path) { fs::create_directory(path); }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.kind);
    const TemporaryDirectory directory;
    const fs::path target = directory.path() / "target";
    entry.create(target);
    const auto before = fs::symlink_status(target).type();

    const auto result = writeFileAtomically(target, "new", {.replace = ReplacePolicy::failIfExists});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (AtomicWriteFailure{Stage::destinationExists, EEXIST, target}));
    EXPECT_EQ(fs::symlink_status(target).type(), before);
    if (before == fs::file_type::regular) {
      EXPECT_EQ(readTestFile(target), "old");
    }
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"target"});
  }
}

TEST(WriteFileAtomically, FailuresNameTheStageAndLeaveNoTemporaryFile) {
  struct FailureCase {
    std::string_view what;
    std::function<fs::path(const fs::path&)> prepare;  // returns the destination
    Stage stage;
    int errorNumber;
  };
  const std::array cases = {
      FailureCase{"missing directory", [](const fs::path& root) { return root / "absent" / "file"; },
                  Stage::temporaryFileCreationFailed, ENOENT},
      FailureCase{"a file where the directory should be",
                  [](const fs::path& root) {
                    writePlainFile(root / "plain", "x");
                    return root / "plain" / "file";
                  },
                  Stage::temporaryFileCreationFailed, ENOTDIR},
      FailureCase{"no file name", [](const fs::path& root) { return root / ""; }, Stage::temporaryFileCreationFailed,
                  EISDIR},
      FailureCase{"destination is a non-empty directory",
                  [](const fs::path& root) {
                    fs::create_directories(root / "target" / "child");
                    return root / "target";
                  },
                  Stage::atomicReplaceFailed, EISDIR},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.what);
    const TemporaryDirectory directory;
    const fs::path target = entry.prepare(directory.path());
    const auto namesBefore = namesIn(directory.path());

    const auto result = writeFileAtomically(target, "content");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (AtomicWriteFailure{entry.stage, entry.errorNumber, target}));
    EXPECT_EQ(namesIn(directory.path()), namesBefore);
  }
}

// The file size limit makes the kernel accept part of the content and then refuse the rest, a real
// short write followed by a write error, without relying on permissions (the tests may run as root).
TEST(WriteFileAtomically, WriteErrorAfterShortWriteRemovesTheTemporaryFile) {
  const TemporaryDirectory directory;
  const fs::path target = directory.path() / "large";
  const auto result = [&] {
    const testing::ScopedFileSizeLimit limit(4096);
    return writeFileAtomically(target, binaryContent(10'000));
  }();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (AtomicWriteFailure{Stage::temporaryFileWriteFailed, EFBIG, target}));
  EXPECT_TRUE(namesIn(directory.path()).empty());
}

TEST(WriteFileAtomically, LeavesFilesWithObviousTemporaryNamesAlone) {
  // A temporary name derived only from the destination would clash with, or overwrite, such files.
  const TemporaryDirectory directory;
  const fs::path target = directory.path() / "name";
  for (const auto* leftover : {".name.tmp", "name.tmp", ".name.tmp~", "name~"}) {
    writePlainFile(directory.path() / leftover, "leftover");
  }
  ASSERT_TRUE(writeFileAtomically(target, "a", {.replace = ReplacePolicy::failIfExists}).has_value());
  ASSERT_TRUE(writeFileAtomically(target, "b").has_value());
  EXPECT_EQ(readTestFile(target), "b");
  EXPECT_EQ(namesIn(directory.path()).size(), 5u);
}

TEST(AtomicWriteFailure, DescribeSaysWhatFailedWhereAndWhatToDo) {
  const AtomicWriteFailure missingDirectory{Stage::temporaryFileCreationFailed, ENOENT, "/data/absent/file.json"};
  EXPECT_EQ(missingDirectory.describe(),
            "could not create a temporary file in /data/absent to write /data/absent/file.json: "
            "No such file or directory (errno 2); check that the directory exists and that this user may create "
            "files in it");
  const AtomicWriteFailure exists{Stage::destinationExists, EEXIST, "/data/file.json"};
  EXPECT_EQ(exists.describe(),
            "did not write /data/file.json because something already exists there; remove or rename it first, or "
            "choose another name");
  EXPECT_EQ(stageName(Stage::directorySyncFailed), "directorySyncFailed");
}

TEST(SyncDirectory, SyncsAnExistingDirectoryAndReportsAMissingOne) {
  const TemporaryDirectory directory;
  EXPECT_TRUE(syncDirectory(directory.path()).has_value());

  const fs::path missing = directory.path() / "absent";
  const auto result = syncDirectory(missing);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (AtomicWriteFailure{Stage::directorySyncFailed, ENOENT, missing}));
}

}  // namespace
}  // namespace foundation
