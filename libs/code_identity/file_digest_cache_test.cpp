#include "libs/code_identity/file_digest_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::writeTestFile;

std::string digestThrough(FileDigestCache& cache, const std::filesystem::path& path) {
  const foundation::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return cache.digestOfOpenFile(file.get(), path).value();
}

TEST(FileDigestCache, ReadsAFileAgainOnlyWhenItMayHaveChanged) {
  const foundation::testing::TemporaryDirectory directory;
  const auto program = directory.path() / "program";
  const auto other = directory.path() / "other";
  writeTestFile(program, "first content");
  writeTestFile(other, "first content");
  FileDigestCache cache;
  const auto first = digestThrough(cache, program);
  EXPECT_EQ(first, foundation::sha256Hex("first content"));

  const struct {
    std::string name;
    void (*change)(const std::filesystem::path&);
    std::string content;
    std::size_t reads;
  } cases[] = {
      {"unchanged", [](const std::filesystem::path&) {}, "first content", 1},
      // Same size, its modification time put back: the status-change time still moved.
      {"rewritten in place with its time restored",
       [](const std::filesystem::path& path) {
         struct stat before {};
         ::stat(path.c_str(), &before);
         writeTestFile(path, "other content");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       "other content", 2},
      {"unchanged again", [](const std::filesystem::path&) {}, "other content", 2},
  };
  for (const auto& testCase : cases) {
    testCase.change(program);
    EXPECT_EQ(digestThrough(cache, program), foundation::sha256Hex(testCase.content)) << testCase.name;
    EXPECT_EQ(cache.filesRead(), testCase.reads) << testCase.name;
  }
  // Another file of the same content is another file.
  EXPECT_EQ(digestThrough(cache, other), first);
  EXPECT_EQ(cache.filesRead(), 3u);
}

struct stat statusOf(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status;
}

// New content of the same size, the modification time put back: only the status-change time moves.
void rewriteKeepingItsTime(const std::filesystem::path& path, const std::string& content) {
  const struct stat before = statusOf(path);
  writeTestFile(path, content);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A caller remembers the digest of its own read; a change after that read must not let it stand for the
// new content.
TEST(FileDigestCache, ADigestReadElsewhereStandsOnlyForTheFileAsItWasThen) {
  const foundation::testing::TemporaryDirectory directory;
  const std::string first = foundation::sha256Hex("first content");
  const std::string other = foundation::sha256Hex("other content");
  const struct {
    std::string name;
    void (*rememberAndChange)(FileDigestCache&, const std::filesystem::path&, const std::string& digest);
    std::string digest;
    std::size_t reads;
  } cases[] = {
      {"remembered for the file as it is",
       [](FileDigestCache& cache, const std::filesystem::path& path, const std::string& digest) {
         cache.remember(statusOf(path), digest);
       },
       first, 0},
      {"rewritten after it was remembered",
       [](FileDigestCache& cache, const std::filesystem::path& path, const std::string& digest) {
         cache.remember(statusOf(path), digest);
         rewriteKeepingItsTime(path, "other content");
       },
       other, 1},
      {"remembered with the status it had before a rewrite",
       [](FileDigestCache& cache, const std::filesystem::path& path, const std::string& digest) {
         const struct stat before = statusOf(path);
         rewriteKeepingItsTime(path, "other content");
         cache.remember(before, digest);
       },
       other, 1},
  };
  for (const auto& testCase : cases) {
    const auto program = directory.path() / "program";
    std::filesystem::remove(program);
    writeTestFile(program, "first content");
    FileDigestCache cache;
    testCase.rememberAndChange(cache, program, first);
    EXPECT_EQ(digestThrough(cache, program), testCase.digest) << testCase.name;
    EXPECT_EQ(cache.filesRead(), testCase.reads) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
