#include "platform/analytics/json_lines_file.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "foundation/testing/file_size_limit.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

std::string numbered(int number) { return "{\"n\":" + std::to_string(number) + "}"; }

std::vector<Json> readBack(const fs::path& path) {
  auto lines = readJsonLines(path);
  EXPECT_TRUE(lines) << (lines ? 0 : lines.error());
  return lines ? *lines : std::vector<Json>{};
}

TEST(JsonLinesFile, AppendsWholeLinesToAPrivateFileAndReadsThemBackInOrder) {
  const TemporaryDirectory temporary;
  const ScopedUmask permissive(0);
  const fs::path path = temporary.path() / "records.jsonl";
  JsonLinesFile file(path, 1 << 20);
  ASSERT_TRUE(file.append(numbered(1)));
  ASSERT_TRUE(file.append(numbered(2)));

  EXPECT_EQ(readTestFile(path), "{\"n\":1}\n{\"n\":2}\n");
  EXPECT_EQ(permissionBits(path), 0600);
  EXPECT_EQ(readBack(path), (std::vector<Json>{foundation::JsonObject{{"n", 1}}, foundation::JsonObject{{"n", 2}}}));
}

TEST(JsonLinesFile, RotatesBeforeALineWouldPassTheBoundKeepingOneOlderFile) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  // Each line is 8 bytes with its line feed: two fit in 16 bytes, a third starts a new file.
  JsonLinesFile file(path, 16);
  for (int number = 1; number <= 5; ++number) ASSERT_TRUE(file.append(numbered(number)));

  EXPECT_EQ(readTestFile(JsonLinesFile::rotatedPath(path)), numbered(3) + "\n" + numbered(4) + "\n");
  EXPECT_EQ(readTestFile(path), numbered(5) + "\n");
  const auto lines = readBack(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front(), Json(foundation::JsonObject{{"n", 3}}));
  EXPECT_EQ(lines.back(), Json(foundation::JsonObject{{"n", 5}}));
}

TEST(JsonLinesFile, ALineLongerThanTheBoundStillGoesWholeIntoAFileOfItsOwn) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  JsonLinesFile file(path, 4);
  ASSERT_TRUE(file.append(numbered(1)));
  ASSERT_TRUE(file.append(numbered(2)));
  EXPECT_EQ(readTestFile(path), numbered(2) + "\n");
  EXPECT_EQ(readBack(path).size(), 2u);
}

TEST(JsonLinesFile, ALineCutShortByACrashIsIgnoredByReadersAndRemovedByTheNextWriter) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  writeTestFile(path, numbered(1) + "\n{\"n\":2, \"trunc");

  EXPECT_EQ(readBack(path), std::vector<Json>{Json(foundation::JsonObject{{"n", 1}})});

  JsonLinesFile file(path, 1 << 20);
  ASSERT_TRUE(file.append(numbered(3)));
  EXPECT_EQ(readTestFile(path), numbered(1) + "\n" + numbered(3) + "\n");
}

TEST(JsonLinesFile, AWriteTheKernelCutsShortLeavesTheFileAsItWas) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  JsonLinesFile file(path, 1 << 20);
  ASSERT_TRUE(file.append(numbered(1)));

  // A file size limit makes the kernel write only part of the next line, as a full disk would.
  const auto cut = [&] {
    const foundation::testing::ScopedFileSizeLimit limit(12);
    return file.append(numbered(2));
  }();

  EXPECT_FALSE(cut);
  EXPECT_EQ(readTestFile(path), numbered(1) + "\n");
  ASSERT_TRUE(file.append(numbered(3)));
  EXPECT_EQ(readTestFile(path), numbered(1) + "\n" + numbered(3) + "\n");
}

TEST(JsonLinesFile, RefusesAFileThatIsASymbolicLinkOrNotARegularFile) {
  const TemporaryDirectory temporary;
  const fs::path target = temporary.path() / "elsewhere";
  writeTestFile(target, "");
  const fs::path link = temporary.path() / "link.jsonl";
  fs::create_symlink(target, link);
  const fs::path directory = temporary.path() / "directory.jsonl";
  fs::create_directory(directory);

  for (const fs::path& path : {link, directory}) {
    JsonLinesFile file(path, 1 << 20);
    EXPECT_FALSE(file.append(numbered(1))) << path;
  }
  EXPECT_EQ(readTestFile(target), "");
}

std::string taken(JsonLinesFile& file) {
  auto closed = file.takeClosedLines();
  EXPECT_TRUE(closed) << (closed ? 0 : closed.error());
  return closed && *closed ? (*closed)->bytes : "(nothing)";
}

TEST(JsonLinesFile, SendingTakesTheRotatedFileClosingTheCurrentOneWhenNothingIsRotated) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  JsonLinesFile file(path, 1 << 20);
  EXPECT_EQ(taken(file), "(nothing)");
  EXPECT_FALSE(fs::exists(path));  // looking for lines creates no file

  ASSERT_TRUE(file.append(numbered(1)));
  ASSERT_TRUE(file.append(numbered(2)));
  auto closed = file.takeClosedLines();
  ASSERT_TRUE(closed && *closed);
  EXPECT_EQ((*closed)->bytes, numbered(1) + "\n" + numbered(2) + "\n");
  ASSERT_TRUE(file.append(numbered(3)));  // goes to a new current file
  EXPECT_EQ(readTestFile(path), numbered(3) + "\n");

  // What was sent leaves; the rest stays for the next try, whole.
  EXPECT_EQ(file.keepOnly(**closed, numbered(2) + "\n"), true);
  EXPECT_EQ(readTestFile(JsonLinesFile::rotatedPath(path)), numbered(2) + "\n");
  EXPECT_EQ(taken(file), numbered(2) + "\n");
  EXPECT_EQ(file.keepOnly(**closed, ""), true);
  EXPECT_FALSE(fs::exists(JsonLinesFile::rotatedPath(path)));
  EXPECT_EQ(readBack(path), std::vector<Json>{Json(foundation::JsonObject{{"n", 3}})});

  EXPECT_EQ(taken(file), numbered(3) + "\n");
  ASSERT_TRUE(file.append(numbered(4)));
  EXPECT_EQ(readBack(path).size(), 2u);
}

TEST(JsonLinesFile, ARotationDuringSendingWinsOverWhatTheSenderWouldKeep) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  JsonLinesFile file(path, 16);
  ASSERT_TRUE(file.append(numbered(1)));
  auto closed = file.takeClosedLines();
  ASSERT_TRUE(closed && *closed);
  // Two lines fill the new current file; the third rotates it over the file being sent.
  for (int number = 2; number <= 4; ++number) ASSERT_TRUE(file.append(numbered(number)));

  EXPECT_EQ(file.keepOnly(**closed, ""), false);
  EXPECT_EQ(file.keepOnly(**closed, numbered(1) + "\n"), false);
  EXPECT_EQ(readTestFile(JsonLinesFile::rotatedPath(path)), numbered(2) + "\n" + numbered(3) + "\n");
  EXPECT_EQ(readTestFile(path), numbered(4) + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator()), 2);
}

TEST(JsonLinesFile, ReadingSkipsALineThatIsNoJsonAndFindsNothingWhereNoFileIs) {
  const TemporaryDirectory temporary;
  const fs::path path = temporary.path() / "records.jsonl";
  EXPECT_TRUE(readBack(path).empty());
  writeTestFile(path, numbered(1) + "\nnot json\n" + numbered(2) + "\n");
  EXPECT_EQ(readBack(path).size(), 2u);
}

}  // namespace
}  // namespace platform
