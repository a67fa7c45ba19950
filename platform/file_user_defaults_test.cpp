#include "platform/file_user_defaults.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "foundation/json/json_text.hpp"
#include "platform/application_locations.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using UserDefaultsFailureKind = UserDefaultsFailure::Kind;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr const char* kDomain = "ai.corvane.talvo.shell";

std::unique_ptr<FileUserDefaults> openDomain(const fs::path& directory) {
  auto opened = FileUserDefaults::open(directory, kDomain);
  if (!opened) throw std::runtime_error(opened.error().describe());
  return std::move(*opened);
}

::ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// 2025-01-02 03:04:05.678 UTC.
const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1735787045678)};

class FileUserDefaultsTest : public ::testing::Test {
 protected:
  TemporaryDirectory temporary_;
  fs::path directory_ = temporary_.path() / "config" / "corvane-talvo";
  fs::path file_ = directory_ / "ai.corvane.talvo.shell.json";
};

TEST_F(FileUserDefaultsTest, ChangesAreSavedAsOnePrivateJsonFilePerDomain) {
  auto defaults = openDomain(directory_);
  EXPECT_EQ(defaults->file(), file_);
  EXPECT_FALSE(fs::exists(temporary_.path() / "config")) << "opening creates nothing";
  EXPECT_TRUE(defaults->remove("missing"));
  EXPECT_FALSE(fs::exists(file_)) << "no change, no file";

  ASSERT_TRUE(defaults->setString("name", "Ada"));
  ASSERT_TRUE(defaults->setInteger("count", 3));
  EXPECT_EQ(readTestFile(file_), R"({"count":3,"name":"Ada"})");
  EXPECT_EQ(permissionBits(file_), 0600);
  EXPECT_EQ(permissionBits(temporary_.path() / "config"), 0700);
  EXPECT_EQ(permissionBits(directory_), 0700);

  auto reopened = openDomain(directory_);
  EXPECT_EQ(reopened->string("name"), "Ada");
  EXPECT_EQ(reopened->integer("count"), 3);
  ASSERT_TRUE(reopened->remove("name"));
  EXPECT_EQ(readTestFile(file_), R"({"count":3})");

  auto otherDomain = FileUserDefaults::open(directory_, "ai.corvane.talvo.other");
  ASSERT_TRUE(otherDomain);
  EXPECT_EQ((*otherDomain)->value("count"), std::nullopt);
}

TEST_F(FileUserDefaultsTest, SettingTheSameValueAgainDoesNotRewriteTheFile) {
  auto defaults = openDomain(directory_);
  ASSERT_TRUE(defaults->setBoolean("enabled", true));
  const ::ino_t before = inodeOf(file_);
  ASSERT_TRUE(defaults->setBoolean("enabled", true));
  EXPECT_EQ(inodeOf(file_), before);
  ASSERT_TRUE(defaults->setBoolean("enabled", false));
  EXPECT_NE(inodeOf(file_), before) << "a change replaces the file atomically";
}

TEST_F(FileUserDefaultsTest, ChangesByAnotherProcessAreSeenAndBuiltOn) {
  auto defaults = openDomain(directory_);
  ASSERT_TRUE(defaults->setString("mine", "1"));

  // Another program writes the file the same atomic way.
  writeTestFile(directory_ / "replacement", R"({"mine":"1","theirs":"2"})");
  fs::rename(directory_ / "replacement", file_);
  EXPECT_EQ(defaults->string("theirs"), "2");

  writeTestFile(directory_ / "replacement", R"({"theirs":"3"})");
  fs::rename(directory_ / "replacement", file_);
  ASSERT_TRUE(defaults->setString("mine", "4"));
  EXPECT_EQ(readTestFile(file_), R"({"mine":"4","theirs":"3"})");

  fs::remove(file_);
  EXPECT_EQ(defaults->value("theirs"), std::nullopt);
}

TEST_F(FileUserDefaultsTest, ACorruptFileFailsToOpenAndIsLeftAsItIs) {
  const std::string contents[] = {
      R"({"name":"Ada")",               // truncated
      R"({"name":"Ada","name":"Bo"})",  // duplicate member
      R"(["name"])",                    // not an object
      "\xEF\xBB\xBF{}",                 // a byte-order mark is not JSON
  };
  for (const auto& content : contents) {
    writeTestFile(file_, content);
    const auto opened = FileUserDefaults::open(directory_, kDomain);
    ASSERT_FALSE(opened) << content;
    EXPECT_EQ(opened.error().kind, UserDefaultsFailureKind::fileCorrupt) << content;
    EXPECT_EQ(opened.error().domain, kDomain);
    EXPECT_EQ(opened.error().path, file_);
    EXPECT_NE(opened.error().describe().find(file_.string()), std::string::npos);
    EXPECT_EQ(readTestFile(file_), content);
  }
}

TEST_F(FileUserDefaultsTest, AFileThatCannotBeReadFailsToOpen) {
  fs::create_directories(file_);  // a directory where the file should be
  auto opened = FileUserDefaults::open(directory_, kDomain);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, UserDefaultsFailureKind::fileUnreadable);

  fs::remove(file_);
  writeTestFile(file_, "{\"a\":\"" + std::string(FileUserDefaults::kMaximumFileBytes, 'x') + "\"}");
  opened = FileUserDefaults::open(directory_, kDomain);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, UserDefaultsFailureKind::fileUnreadable);
}

TEST_F(FileUserDefaultsTest, AFileCorruptedWhileOpenBlocksChangesButReadsKeepTheLastValues) {
  auto defaults = openDomain(directory_);
  ASSERT_TRUE(defaults->setString("name", "Ada"));
  writeTestFile(file_, "garbage");

  EXPECT_EQ(defaults->string("name"), "Ada");
  const auto changed = defaults->setString("name", "Bo");
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, UserDefaultsFailureKind::fileCorrupt);
  EXPECT_FALSE(defaults->remove("name"));
  EXPECT_EQ(readTestFile(file_), "garbage");
  EXPECT_EQ(defaults->string("name"), "Ada");

  // Repaired from outside: the store follows.
  writeTestFile(file_, R"({"name":"Cy"})");
  EXPECT_EQ(defaults->string("name"), "Cy");
  EXPECT_TRUE(defaults->setString("name", "Di"));
}

TEST_F(FileUserDefaultsTest, AnUnloadableFileCanBeSetAsideWithoutReplacingAnything) {
  writeTestFile(file_, "garbage");
  const auto aside = FileUserDefaults::setAsideUnloadableFile(directory_, kDomain, kNow);
  ASSERT_TRUE(aside) << aside.error().describe();
  EXPECT_EQ(*aside, directory_ / "ai.corvane.talvo.shell.json.corrupt-20250102T030405.678Z");
  EXPECT_EQ(readTestFile(*aside), "garbage");
  EXPECT_FALSE(fs::exists(file_));

  auto defaults = openDomain(directory_);
  EXPECT_EQ(defaults->value("name"), std::nullopt);

  // A second file set aside at the same moment must not replace the first.
  writeTestFile(file_, "more garbage");
  const auto again = FileUserDefaults::setAsideUnloadableFile(directory_, kDomain, kNow);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, UserDefaultsFailureKind::setAsideFailed);
  EXPECT_EQ(readTestFile(*aside), "garbage");
  EXPECT_EQ(readTestFile(file_), "more garbage");

  const auto invalid = FileUserDefaults::setAsideUnloadableFile(directory_, "../escape", kNow);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, UserDefaultsFailureKind::invalidDomain);
}

TEST_F(FileUserDefaultsTest, AFailedSaveLeavesTheChangeUnapplied) {
  writeTestFile(temporary_.path() / "config", "a file where the directory should be");
  auto defaults = openDomain(directory_);
  const auto stored = defaults->setString("name", "Ada");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, UserDefaultsFailureKind::writeFailed);
  EXPECT_NE(stored.error().describe().find("not a directory"), std::string::npos) << stored.error().describe();
  EXPECT_EQ(defaults->value("name"), std::nullopt);
}

TEST_F(FileUserDefaultsTest, ADomainThatWouldOutgrowTheFileLimitIsRefused) {
  auto defaults = openDomain(directory_);
  const std::string half(FileUserDefaults::kMaximumFileBytes / 2, 'x');
  ASSERT_TRUE(defaults->setString("a", half));
  const auto stored = defaults->setString("b", half);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, UserDefaultsFailureKind::valueNotStorable);
  EXPECT_EQ(defaults->value("b"), std::nullopt);
  EXPECT_TRUE(openDomain(directory_)->value("a"));
}

TEST_F(FileUserDefaultsTest, DomainsCannotLeaveTheDirectory) {
  for (const char* domain : {"../ai.corvane.talvo", "..", "a/b", ""}) {
    const auto opened = FileUserDefaults::open(directory_, domain);
    ASSERT_FALSE(opened) << domain;
    EXPECT_EQ(opened.error().kind, UserDefaultsFailureKind::invalidDomain);
  }
}

TEST_F(FileUserDefaultsTest, TheUsersDefaultsLiveInTheConfigurationDirectory) {
  const ApplicationLocations locations(
      Environment::of({{"XDG_CONFIG_HOME", (temporary_.path() / "config").string()}}));
  auto opened = FileUserDefaults::openForUser(locations, kDomain);
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->file(), file_);

  const auto homeless = FileUserDefaults::openForUser(ApplicationLocations(Environment::of({})), kDomain);
  ASSERT_FALSE(homeless);
  EXPECT_EQ(homeless.error().kind, UserDefaultsFailureKind::locationUnavailable);
}

}  // namespace
}  // namespace platform
