#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_file_evidence.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

// Three blocks and a bit, so that a change after the first block is one made while the file is read.
const std::string kBytes(3 * kOwnedRuntimeReadBlockBytes + 17, 'n');

TEST(OwnedRuntimeFileEvidenceTest, ReadGivesTheBytesTheirCountAndBothDigests) {
  foundation::testing::TemporaryDirectory directory;
  const fs::path file = fs::canonical(directory.path()) / "node";
  foundation::testing::writeTestFile(file, kBytes);
  const auto evidence = readOwnedRuntimeFile(file, {.limit = kBytes.size(), .keepData = true});
  ASSERT_TRUE(evidence) << evidence.error().description();
  EXPECT_EQ(evidence->data, kBytes);
  EXPECT_EQ(evidence->bytes, kBytes.size());
  EXPECT_EQ(evidence->sha256, foundation::sha256Hex(kBytes));

  const auto withoutData = readOwnedRuntimeFile(file, {.limit = kBytes.size()});
  ASSERT_TRUE(withoutData);
  EXPECT_TRUE(withoutData->data.empty());
}

TEST(OwnedRuntimeFileEvidenceTest, FileThatIsNotOneUnchangedRegularFileWithinTheLimitIsRefused) {
  struct Case {
    const char* name;
    std::uint64_t limit;
    // Changes the file after the first block; empty for none.
    std::function<void(const fs::path&)> duringRead;
    std::function<void(const fs::path&)> before;
    std::string reason;
  };
  const auto append = [](const fs::path& file) { std::ofstream(file, std::ios::app) << "more"; };
  const Case cases[] = {
      {"larger than the limit", kBytes.size() - 1, {}, {}, "not-regular-or-size-limit"},
      {"a folder",
       kBytes.size(),
       {},
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       "not-regular-or-size-limit"},
      {"grows beyond the limit while read",
       kBytes.size() + 2,
       [](const fs::path& file) {
         std::ofstream(file, std::ios::app) << std::string(kOwnedRuntimeReadBlockBytes, 'x');
       },
       {},
       "size-limit"},
      {"appended to while read", kBytes.size() + 4, append, {}, "changed-during-read"},
      {"replaced while read",
       kBytes.size(),
       [](const fs::path& file) {
         foundation::testing::writeTestFile(file.string() + ".new", kBytes);
         fs::rename(file.string() + ".new", file);
       },
       {},
       "changed-during-read"},
      {"touched while read",
       kBytes.size(),
       [](const fs::path& file) { ::chmod(file.c_str(), 0600); },
       {},
       "changed-during-read"},
      {"unreadable", kBytes.size(), {}, [](const fs::path& file) { ::chmod(file.c_str(), 0); }, "open-failed"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    foundation::testing::TemporaryDirectory directory;
    const fs::path file = fs::canonical(directory.path()) / "file";
    foundation::testing::writeTestFile(file, kBytes);
    if (entry.before) entry.before(file);
    if (entry.name == std::string("unreadable") && ::geteuid() == 0) continue;  // root reads it anyway
    bool changed = false;
    const auto evidence = readOwnedRuntimeFile(file, {.limit = entry.limit, .afterBlock = [&] {
                                                        if (entry.duringRead && !changed) entry.duringRead(file);
                                                        changed = true;
                                                      }});
    ASSERT_FALSE(evidence);
    EXPECT_EQ(evidence.error().description(), "fileInvalid at " + file.string() + ": " + entry.reason);
  }
}

TEST(OwnedRuntimeFileEvidenceTest, MissingOrLinkedComponentIsNamedByItsPrefix) {
  foundation::testing::TemporaryDirectory directory;
  const fs::path root = fs::canonical(directory.path());
  fs::create_directories(root / "real");
  foundation::testing::writeTestFile(root / "real/file", "x");
  fs::create_directory_symlink("real", root / "linked");
  fs::create_symlink("file", root / "real/link");
  struct Case {
    fs::path file;
    fs::path named;
  };
  for (const auto& entry : {Case{root / "linked/file", root / "linked"}, Case{root / "real/link", root / "real/link"},
                            Case{root / "missing/file", root / "missing"}}) {
    const auto evidence = readOwnedRuntimeFile(entry.file, {.limit = 10});
    ASSERT_FALSE(evidence);
    EXPECT_EQ(evidence.error().description(),
              "pathInvalid at " + entry.named.string() + ": missing-or-symbolic-path-component");
  }
}

}  // namespace
}  // namespace wayfern
