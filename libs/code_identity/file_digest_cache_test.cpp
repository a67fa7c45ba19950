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

}  // namespace
}  // namespace wayfern
