#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/conversation/git_changes/git/macos_conversation_git_changes.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::string_literals;
using FingerprintKind = ConversationGitChangeFailureKind;
using Changes = MacOSConversationGitChanges;

class MacOSConversationGitFingerprintsTest : public ::testing::Test {
 protected:
  void write(const std::string& relative, const std::string& content) {
    foundation::testing::writeTestFile(directory_.path() / relative, content);
  }
  void writeSized(const std::string& relative, std::uintmax_t size) {
    write(relative, "");
    std::filesystem::resize_file(directory_.path() / relative, size);
  }
  Changes::Result<Changes::FingerprintTable> fingerprints(const std::vector<std::string>& paths) {
    return Changes::fingerprints(paths, directory_.path());
  }

  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(MacOSConversationGitFingerprintsTest, RecordsDigestAndModeAndSkipsMissingFiles) {
  write("a.txt", "abc");
  ::chmod((directory_.path() / "a.txt").c_str(), 0644);
  auto table = fingerprints({"a.txt", "gone.txt", "gone/deeper/file.txt"});
  ASSERT_TRUE(table.has_value()) << table.error().describe();
  ASSERT_EQ(table->size(), 1u);
  EXPECT_EQ(table->at("a.txt"),
            (Changes::Fingerprint{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 0644}));
  ::chmod((directory_.path() / "a.txt").c_str(), 0755);
  auto changedMode = fingerprints({"a.txt"});
  ASSERT_TRUE(changedMode.has_value());
  EXPECT_NE(*changedMode, *table);
}

TEST_F(MacOSConversationGitFingerprintsTest, RefusesLinksOtherFilesAndNestedRepositories) {
  write("real/file.txt", "x");
  std::filesystem::create_directory_symlink(directory_.path() / "real", directory_.path() / "linked");
  std::filesystem::create_symlink(directory_.path() / "real/file.txt", directory_.path() / "link.txt");
  write("nested/.git/HEAD", "ref: refs/heads/main\n");
  write("nested/file.txt", "x");
  write(".git/HEAD", "ref: refs/heads/main\n");
  ASSERT_EQ(::mkfifo((directory_.path() / "pipe").c_str(), 0600), 0);
  const std::vector<std::pair<std::string, FingerprintKind>> cases{
      {"linked/file.txt", FingerprintKind::unsupportedFile},
      {"link.txt", FingerprintKind::unsupportedFile},
      {"pipe", FingerprintKind::unsupportedFile},
      {"real", FingerprintKind::unsupportedFile},
      {"real/file.txt/inside", FingerprintKind::unsupportedFile},
      {"nested/file.txt", FingerprintKind::outsideRepository},
  };
  for (const auto& [path, failure] : cases) {
    auto table = fingerprints({path});
    ASSERT_FALSE(table.has_value()) << path;
    EXPECT_EQ(table.error().failure()->kind, failure) << path;
  }
  EXPECT_TRUE(fingerprints({"real/file.txt"}).has_value());  // the root's own .git is not looked at
}

TEST_F(MacOSConversationGitFingerprintsTest, SizeLimitsApplyPerFileAndInAll) {
  constexpr std::uintmax_t mebibyte = 1'048'576;
  writeSized("big", 40 * mebibyte);
  writeSized("a", 30 * mebibyte);
  writeSized("b", 30 * mebibyte);
  writeSized("c", 5 * mebibyte);
  writeSized("exact", 32 * mebibyte);
  auto big = fingerprints({"big"});
  ASSERT_FALSE(big.has_value());
  EXPECT_TRUE(big.error().is(FingerprintKind::resourceLimit));
  auto total = fingerprints({"a", "b", "c"});
  ASSERT_FALSE(total.has_value());
  EXPECT_TRUE(total.error().is(FingerprintKind::resourceLimit));
  EXPECT_TRUE(fingerprints({"exact", "a"}).has_value());
}

TEST(MacOSConversationGitFileSummaries, ReadsGitsNumericStatistics) {
  const std::string output = "1\t2\t\0after/a.txt\0before/a.txt\0"s +
                             "-\t-\t\0/dev/null\0before/img.png\0"s +
                             "3\t0\t\0after/new.txt\0/dev/null\0"s;
  auto summaries = Changes::fileSummaries(output, "/r", {"a.txt", "img.png", "new.txt"});
  ASSERT_TRUE(summaries.has_value()) << summaries.error().describe();
  EXPECT_EQ(*summaries, (std::vector<ConversationGitFileSummary>{
                            {"/r/a.txt", 1, 2}, {"/r/img.png", std::nullopt, std::nullopt}, {"/r/new.txt", 3, 0}}));
  auto empty = Changes::fileSummaries("", "/r", {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(MacOSConversationGitFileSummaries, RefusesRecordsItCannotPlace) {
  const std::vector<std::pair<std::string, FingerprintKind>> cases{
      {"1\t2\t\0after/other.txt\0before/other.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\0after/a.txt\0before/a.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\tx\0after/a.txt\0before/a.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\t\0after/b.txt\0before/a.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\t\0elsewhere/a.txt\0before/a.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\t\0after/a.txt\0"s, FingerprintKind::invalidHistory},
      {"1\t2\t\0after/\xff\0before/\xff\0"s, FingerprintKind::unsupportedFile},
  };
  for (const auto& [output, failure] : cases) {
    auto summaries = Changes::fileSummaries(output, "/r", {"a.txt", "b.txt"});
    ASSERT_FALSE(summaries.has_value());
    EXPECT_TRUE(summaries.error().is(failure)) << summaries.error().describe();
  }
}

}  // namespace
}  // namespace wayfern
