// The recovery image archive and summary projections, on real files in a temporary directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"
#include "platform/child_process.hpp"
#include "relay/recovery/recovery_archive_retention.hpp"
#include "relay/recovery/recovery_image_archive.hpp"
#include "relay/recovery/recovery_summary_input.hpp"

namespace relay {
namespace {

using foundation::testing::kWaitLimit;
std::string archiveFailure(const std::expected<std::string, std::string>& result) {
  return result ? std::string() : result.error();
}

namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

const std::string kArchiveThread = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kArchiveTurn = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kPixels = "\x89PNG-pixels";
const std::string kImageURL = "data:image/png;base64," + foundation::base64Encode(kPixels);

std::string imagePart(const std::string& url = kImageURL) {
  return R"({"type":"input_image","image_url":")" + url + "\"}";
}
std::string toolOutput(const std::string& callID, const std::string& parts) {
  return R"({"type":"function_call_output","call_id":")" + callID + R"(","output":[)" + parts + "]}";
}
std::string userMessage(const std::string& parts) { return R"({"type":"message","role":"user","content":[)" + parts + "]}"; }
std::string requestOf(const std::vector<std::string>& items) {
  std::string input;
  for (const auto& item : items) input += (input.empty() ? "" : ",") + item;
  return R"({"input":[)" + input + R"(],"model":"m"})";
}

struct ArchiveFixture : ::testing::Test {
  TemporaryDirectory temporary;
  std::string directory = (temporary.path() / "media" / "nested").string();
  fs::path threadFolder() const { return fs::path(directory) / kArchiveThread; }
  std::string archivedName() const { return foundation::sha256Hex(kPixels) + ".png"; }
};

TEST_F(ArchiveFixture, ArchivesContentAddressedFilesWithPrivateModes) {
  const auto path = archiveRecoveryImage(directory, kArchiveThread, kImageURL);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, (threadFolder() / archivedName()).string());
  EXPECT_EQ(readTestFile(*path), kPixels);
  EXPECT_EQ(foundation::testing::permissionBits(*path), 0600);
  EXPECT_EQ(foundation::testing::permissionBits(threadFolder()), 0700);
  EXPECT_EQ(foundation::testing::permissionBits(directory), 0700);
  // Archived again: the same file, verified and reused; no temporary file stays behind.
  EXPECT_EQ(archiveRecoveryImage(directory, kArchiveThread, kImageURL), path);
  EXPECT_EQ(std::distance(fs::directory_iterator(threadFolder()), fs::directory_iterator()), 1);
}

TEST_F(ArchiveFixture, RefusesWhatItCannotArchive) {
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"relative", directory.substr(1), kArchiveThread, "invalid recovery media scope"},
      {"thread", directory, "not-a-uuid", "invalid recovery media scope"},
      {"svg", directory, kArchiveThread, "unsupported recovery image encoding"},
      {"plain", directory, kArchiveThread, "unsupported recovery image encoding"},
      {"empty", directory, kArchiveThread, "unsupported recovery image encoding"},
      {"garbled", directory, kArchiveThread, "invalid recovery image data"},
  };
  const std::map<std::string, std::string> urls = {{"svg", "data:image/svg+xml;base64,PHN2Zz4="},
                                                   {"plain", "data:image/png,raw"},
                                                   {"empty", "data:image/png;base64,"},
                                                   {"garbled", "data:image/png;base64,@@@"}};
  for (const auto& [name, dir, thread, failure] : cases) {
    const auto url = urls.contains(name) ? urls.at(name) : kImageURL;
    EXPECT_EQ(archiveFailure(archiveRecoveryImage(dir, thread, url)), failure) << name;
  }
}

TEST_F(ArchiveFixture, AConflictingEntryUnderTheImagesNameFails) {
  writeTestFile(threadFolder() / archivedName(), "other bytes");
  EXPECT_EQ(archiveFailure(archiveRecoveryImage(directory, kArchiveThread, kImageURL)), "recovery image archive conflict");
  fs::remove(threadFolder() / archivedName());
  writeTestFile(temporary.path() / "elsewhere.png", kPixels);
  fs::create_symlink(temporary.path() / "elsewhere.png", threadFolder() / archivedName());
  EXPECT_EQ(archiveFailure(archiveRecoveryImage(directory, kArchiveThread, kImageURL)), "recovery image archive conflict");
}

TEST_F(ArchiveFixture, ProjectionPoliciesDecideWhichImagesKeepTheirPixels) {
  // Item 0: a user image; items 1-4: one tool image each, the second without a call id.
  const std::string body = requestOf({userMessage(imagePart()), toolOutput("call_1", imagePart()),
                                      R"({"type":"custom_tool_call_output","output":[)" + imagePart() + "]}",
                                      toolOutput("call_3", imagePart()), toolOutput("call_4", imagePart())});
  RecoverySummaryInput input(body, directory, kArchiveThread, kArchiveTurn);
  const std::string path = (threadFolder() / archivedName()).string();

  const auto recent = input.project(RecoveryImagePolicy::recentToolImages);
  ASSERT_TRUE(recent.has_value()) << recent.error();
  EXPECT_NE(recent->find(R"(Tool image from call \"call_1\", output part 1. Read the original for visual details: )" + path),
            std::string::npos) << *recent;
  EXPECT_EQ(recent->find("call_3\\\", output"), std::string::npos);
  EXPECT_EQ(recent->find("User image"), std::string::npos);
  const std::string index = readTestFile(threadFolder() / ("index-" + kArchiveTurn + ".json"));
  EXPECT_TRUE(index.starts_with(R"([{"itemIndex":0,"partIndex":0,"source":"content","path":")" + path +
                                R"(","pixelsInSummary":true},{"itemIndex":1,"partIndex":0,"source":"output","callId":"call_1","path":")"))
      << index;
  EXPECT_EQ(foundation::testing::permissionBits(threadFolder() / ("index-" + kArchiveTurn + ".json")), 0600);

  const auto users = input.project(RecoveryImagePolicy::userImages);
  ASSERT_TRUE(users.has_value());
  EXPECT_NE(users->find("Tool image in input item 3, output part 1."), std::string::npos);
  EXPECT_NE(users->find(R"(Tool image from call \"call_4\")"), std::string::npos);
  EXPECT_EQ(users->find("User image"), std::string::npos);

  const auto text = input.project(RecoveryImagePolicy::textOnly);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("User image in input item 1, content part 1. Read the original"), std::string::npos);
  EXPECT_EQ(text->find("input_image"), std::string::npos);
  EXPECT_TRUE(input.indexed());
  // Five references to one archived file.
  EXPECT_EQ(std::distance(fs::directory_iterator(threadFolder()), fs::directory_iterator()), 2);
}

TEST_F(ArchiveFixture, ProjectionLeavesWhatIsNoImageAndFailsOnBadReferences) {
  const std::string untouched = requestOf({R"({"type":"function_call_output","output":"text"})",
                                           R"({"type":"message","role":"assistant","content":[)" + imagePart() + "]}",
                                           R"({"type":"message","role":"system","content":[)" + imagePart() + "]}"});
  RecoverySummaryInput plain(untouched, directory, kArchiveThread, kArchiveTurn);
  EXPECT_EQ(plain.project(RecoveryImagePolicy::textOnly), untouched);
  EXPECT_FALSE(plain.indexed());

  const std::string provider = requestOf({userMessage(R"({"type":"input_image","file_id":")" + std::string(1024, 'f') + "\"}")});
  RecoverySummaryInput providerInput(provider, directory, kArchiveThread, kArchiveTurn);
  const auto projected = providerInput.project(RecoveryImagePolicy::textOnly);
  ASSERT_TRUE(projected.has_value());
  EXPECT_NE(projected->find("Original image is a provider file, ID \\\"fff"), std::string::npos);

  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"({"input":"text"})", "invalid recovery input array"},
      {requestOf({userMessage(R"({"type":"input_image","file_id":")" + std::string(1025, 'f') + "\"}")}),
       "invalid recovery file reference"},
      {requestOf({userMessage(R"({"type":"input_image","file_id":"f","image_url":null})")}), "invalid recovery file reference"},
      {requestOf({userMessage(imagePart("data:image/svg+xml;base64,PHN2Zz4="))}), "unsupported recovery image encoding"},
  };
  for (const auto& [body, failure] : failures) {
    RecoverySummaryInput input(body, directory, kArchiveThread, kArchiveTurn);
    EXPECT_EQ(archiveFailure(input.project(RecoveryImagePolicy::recentToolImages)), failure) << body;
  }
}

TEST_F(ArchiveFixture, RetentionRemovesOldFilesThenTheOldestUntilTheTotalFits) {
  ASSERT_TRUE(archiveRecoveryImage(directory, kArchiveThread, kImageURL).has_value());
  const auto now = std::chrono::system_clock::now();
  auto age = [&](const fs::path& path, std::chrono::hours hours) {
    const auto when = std::chrono::system_clock::to_time_t(now - hours);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  const fs::path other = fs::path(directory) / "1f8fad5b-d9cb-469f-a165-70867728950e";
  writeTestFile(other / "a.png", std::string(100, 'a'));
  writeTestFile(other / "b.png", std::string(100, 'b'));
  age(other / "a.png", std::chrono::hours(3));
  age(other / "b.png", std::chrono::hours(2));
  age(threadFolder() / archivedName(), std::chrono::hours(24 * 30));
  writeTestFile(fs::path(directory) / "not-a-thread" / "kept.png", std::string(500, 'k'));

  pruneRecoveryArchive(directory, {std::chrono::hours(24), 150}, now);
  EXPECT_FALSE(fs::exists(threadFolder()));  // its only file was past the age; the empty folder went too
  EXPECT_FALSE(fs::exists(other / "a.png"));   // the oldest, removed for size
  EXPECT_TRUE(fs::exists(other / "b.png"));
  EXPECT_TRUE(fs::exists(fs::path(directory) / "not-a-thread" / "kept.png"));
}

TEST_F(ArchiveFixture, APruningLeavesNoDescriptorToAChildStartedMeanwhile) {
  // Empty, so that pruning it is over soon and much of its time goes to opening it for listing: a child
  // started now and again meanwhile then starts during that often enough.
  fs::create_directories(directory);
  // Stopped and joined when the test ends, however it ends.
  std::jthread pruner([&](std::stop_token stop) {
    while (!stop.stop_requested()) pruneRecoveryArchive(directory, RecoveryArchiveRetention{}, std::chrono::system_clock::now());
  });
  std::string inherited;
  for (int started = 0; started < 60 && inherited.empty(); ++started) {
    auto child = platform::ChildProcess::spawn("/bin/ls", {"-l", "/proc/self/fd/"}, {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(child.has_value());
    foundation::testing::PipeReader output(child->standardOutput());
    const std::string listing = output.readToEnd().value_or("");
    ASSERT_TRUE(child->waitForExit(kWaitLimit).has_value());
    if (listing.find(directory) != std::string::npos) inherited = listing;
  }
  EXPECT_EQ(inherited, "");
}

}  // namespace
}  // namespace relay
