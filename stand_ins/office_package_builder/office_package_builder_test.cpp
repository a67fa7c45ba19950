#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::testing::readTestFile;

// The builder program run over a key file, as the build runs it; its exit status.
int runBuilder(const fs::path& key, const fs::path& output) {
  auto child = platform::ChildProcess::spawn(
      foundation::testing::buildPath("STAND_IN_OFFICE_PACKAGE_BUILDER"),
      {"--signing-key", key.string(), "--platform", "linux-x86_64", "--output", output.string()},
      {"PATH=/usr/bin:/bin"}, platform::ProcessGroup::inherited, platform::StandardErrorTarget::nullDevice);
  if (!child) return -1;
  const auto ended = child->waitForExit(std::chrono::seconds(60));
  return ended && *ended && (*ended)->kind == platform::ChildTermination::Kind::exited ? (*ended)->status : -1;
}

// Every file below `folder` with the SHA-256 of its bytes, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    files[fs::relative(item.path(), folder).string()] = foundation::sha256Hex(readTestFile(item.path()));
  }
  return files;
}

TEST(StandInOfficePackageBuilderTest, TheSameKeyGivesTheSameBytesPinnedByTheSettings) {
  foundation::testing::TemporaryDirectory directory;
  const fs::path key = directory.path() / "key";
  foundation::testing::writeTestFile(key, std::string(32, '\x07') + std::string(32, '\0'));
  ASSERT_EQ(runBuilder(key, directory.path() / "first"), 0);
  // A rerun over an earlier package replaces it, and the second folder has stray files of its own.
  foundation::testing::writeTestFile(directory.path() / "second/kept.txt", "kept");
  ASSERT_EQ(runBuilder(key, directory.path() / "second"), 0);
  ASSERT_EQ(runBuilder(key, directory.path() / "second"), 0);

  auto first = filesBelow(directory.path() / "first");
  auto second = filesBelow(directory.path() / "second");
  EXPECT_EQ(second.extract("kept.txt").mapped(), foundation::sha256Hex("kept"));
  EXPECT_EQ(first, second);

  const fs::path built = directory.path() / "first";
  const std::string archive = readTestFile(built / "office-tools-0.2.1-linux-x86_64.tar.xz");
  const auto settings = foundation::readJson(readTestFile(built / "release-settings.json")).value();
  EXPECT_EQ(*settings.find("archiveSize"), foundation::Json(static_cast<std::int64_t>(archive.size())));
  EXPECT_EQ(*settings.findString("archiveSHA256"), foundation::sha256Hex(archive));
  EXPECT_EQ(*settings.findString("manifestSHA256"),
            first.at("package-tree/office-tools-0.2.1-linux-x86_64/manifest.json"));
  EXPECT_EQ(*settings.find("designArchiveSHA256"),
            foundation::Json(foundation::JsonArray{first.at("resources/OfficeDezuzorad.tar.gz"),
                                                   first.at("resources/ZoduvoRuzazeraz.tar.gz")}));
}

TEST(StandInOfficePackageBuilderTest, AKeyFileOfAnotherSizeIsRefusedAndNothingIsWritten) {
  foundation::testing::TemporaryDirectory directory;
  foundation::testing::writeTestFile(directory.path() / "key", std::string(32, '\x07'));
  EXPECT_EQ(runBuilder(directory.path() / "key", directory.path() / "out"), 1);
  EXPECT_FALSE(fs::exists(directory.path() / "out"));
}

}  // namespace
