#include "app/agent_runtime/process/package/vaded_file_digest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

TEST(FileSHA256HexDigest, DigestsWholeFilesOfAnySize) {
  const TemporaryDirectory directory;
  struct Case {
    std::string content;
    std::string digest;
  };
  // Two chunks and a bit, to cross the 1 MiB read boundary.
  const std::string large(2 * 1'048'576 + 3, 'a');
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {large, "94444f79251aaf2956ac6d46ef04f4e1cb8aa188d97f21fecd00e068e2b235b2"},
  };
  for (const auto& testCase : cases) {
    const auto file = directory.path() / "file";
    writeTestFile(file, testCase.content);
    const auto digest = fileSHA256HexDigest(file, "bin/tool");
    ASSERT_TRUE(digest.has_value()) << digest.error().plainText();
    EXPECT_EQ(digest->rawValue(), testCase.digest) << testCase.content.size();
  }
}

TEST(FileSHA256HexDigest, UnreadableFilesFailWithTheLabelAndTheSystemError) {
  const TemporaryDirectory directory;
  struct Case {
    std::filesystem::path file;
    std::string reason;
  };
  const Case cases[] = {
      {directory.path(), "Is a directory"},
      {directory.path() / "missing", "No such file or directory"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(fileSHA256HexDigest(testCase.file, "vaded-package.json"),
              std::unexpected(VadedAppServerFailure::packageFileReadFailed("vaded-package.json", testCase.reason)))
        << testCase.file;
  }
}

}  // namespace
}  // namespace wayfern
