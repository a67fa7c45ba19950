#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {


using TextStoreFailure = ConversationPastedTextStoreFailure;

class PastedTextStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return directory_.path() / "home" / "attachments" / "pasted-text"; }

  template <typename T>
  T wait(boost::asio::awaitable<T> call) {
    return foundation::testing::waitOnIoContext(io_, foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(call)),
                                                std::chrono::seconds(10), "the pasted-text store");
  }
  ConversationPastedTextStore::Created created(std::string text) {
    auto result = wait(store_.create(std::move(text)));
    if (!result) throw std::runtime_error("create failed: " + result.error().reason());
    return *result;
  }
  std::optional<TextStoreFailure> describeFailure(const std::string& path) {
    auto result = wait(store_.describe(path));
    if (!result && !result.error().failure) throw std::runtime_error(result.error().reason());
    return result ? std::nullopt : result.error().failure;
  }
  std::optional<TextStoreFailure> readFailure(const std::string& path) {
    auto result = wait(store_.read(path));
    if (!result && !result.error().failure) throw std::runtime_error(result.error().reason());
    return result ? std::nullopt : result.error().failure;
  }
  static mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  }
  // A record written by hand, as another version of the application or an edit could leave it.
  std::filesystem::path handWrittenRecord(const std::string& folderName, const std::string& text, const std::string& metadata) {
    const auto folder = root() / folderName;
    foundation::testing::writeTestFile(folder / "pasted-text.txt", text);
    foundation::testing::writeTestFile(folder / "metadata.json", metadata);
    return folder / "pasted-text.txt";
  }
  static std::string metadataFor(std::int64_t version, std::int64_t count, const std::string& preview, const std::string& text) {
    return encodePastedTextRecord({version, count, preview, foundation::sha256Hex(text)});
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  // The store's file work ends on the pool; the test's context waits for it with nothing queued.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{1};
  ConversationPastedTextStore store_{io_.get_executor(), blocking_, root()};
};

TEST_F(PastedTextStoreTest, StoresTheTextByteForByteWithItsRecordInPrivateFiles) {
  const std::string text = "\n\n  first\tline\r\nsecond   line " + std::string(6000, 'x');
  const auto record = created(text);
  const std::filesystem::path textFile = record.path;
  EXPECT_EQ(textFile.parent_path().parent_path(), root());
  const auto folderName = textFile.parent_path().filename().string();
  ASSERT_TRUE(foundation::Uuid::parse(folderName));
  EXPECT_EQ(folderName, foundation::Uuid::parse(folderName)->lowercaseText());
  EXPECT_EQ(foundation::testing::readTestFile(textFile), text);
  EXPECT_EQ(record.record.characterCount, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(record.record.preview.substr(0, 24), "first line second line x");
  EXPECT_EQ(foundation::text::graphemeCount(record.record.preview), 100u);
  EXPECT_EQ(record.record.sha256, foundation::sha256Hex(text));
  EXPECT_EQ(foundation::testing::readTestFile(textFile.parent_path() / "metadata.json"),
            encodePastedTextRecord(record.record));
  EXPECT_EQ(modeOf(root()), 0700u);
  EXPECT_EQ(modeOf(textFile.parent_path()), 0700u);
  EXPECT_EQ(modeOf(textFile), 0600u);
  EXPECT_EQ(modeOf(textFile.parent_path() / "metadata.json"), 0600u);

  const auto described = wait(store_.describe(record.path));
  ASSERT_TRUE(described && *described);
  EXPECT_EQ(**described, record.record);
  EXPECT_EQ(wait(store_.read(record.path)), text);
}

TEST_F(PastedTextStoreTest, StoresFromFiveThousandUTF16UnitsOn) {
  EXPECT_EQ(wait(store_.create(std::string(4999, 'a'))).error(), ConversationPastedTextStoreError::of(TextStoreFailure::invalidRequest));
  EXPECT_FALSE(std::filesystem::exists(root()));
  EXPECT_EQ(created(std::string(5000, 'a')).record.characterCount, 5000);
  // 2,500 emoji of two UTF-16 units each.
  std::string emoji;
  for (int i = 0; i < 2500; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(created(emoji).record.characterCount, 5000);
}

TEST_F(PastedTextStoreTest, PreviewIsOneLineOfSingleSpaces) {
  EXPECT_EQ(pastedTextPreview("\n\n\ta \t b\r\n\u00A0c  "), "a b c");
  EXPECT_EQ(pastedTextPreview(" \n\t "), "");
  EXPECT_EQ(created(std::string(5000, ' ')).record.preview, "");
}

TEST_F(PastedTextStoreTest, PathsThatAreNoRecordAreToldWithoutTouchingTheDisk) {
  const auto uuid = foundation::Uuid::random().lowercaseText();
  const auto inside = (root() / uuid / "pasted-text.txt").string();
  for (const std::string& path : std::vector<std::string>{(directory_.path() / uuid / "pasted-text.txt").string(), inside + "/",
                                 (root() / uuid / ".." / uuid / "pasted-text.txt").string(),
                                 (root() / "not-a-uuid" / "pasted-text.txt").string(), (root() / uuid / "other.txt").string(),
                                 root().string() + "//" + uuid + "/pasted-text.txt", std::string("attachments/") + uuid}) {
    SCOPED_TRACE(path);
    const auto described = wait(store_.describe(path));
    ASSERT_TRUE(described);
    EXPECT_FALSE(*described);
  }
  // A well-formed record path whose files are missing is an error of the file system, not of the store.
  const auto missing = wait(store_.describe(inside));
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().failure);
  EXPECT_EQ(wait(store_.read((directory_.path() / "x.txt").string())).error().failure, TextStoreFailure::invalidFile);
}

TEST_F(PastedTextStoreTest, RefusesRecordsThatAreLinkedTooLargeOrUnacceptable) {
  const std::string text(5000, 't');
  const auto good = metadataFor(1, 5000, "t", text);
  const auto linked = handWrittenRecord(foundation::Uuid::random().lowercaseText(), text, good);
  const auto target = directory_.path() / "elsewhere.json";
  foundation::testing::writeTestFile(target, good);
  std::filesystem::remove(linked.parent_path() / "metadata.json");
  std::filesystem::create_symlink(target, linked.parent_path() / "metadata.json");
  EXPECT_EQ(describeFailure(linked.string()), TextStoreFailure::invalidFile);

  EXPECT_EQ(describeFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                              good + std::string(16385 - good.size(), ' ')).string()),
            TextStoreFailure::invalidFile);
  EXPECT_EQ(describeFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                              good + std::string(16384 - good.size(), ' ')).string()),
            std::nullopt);
  EXPECT_EQ(describeFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                              metadataFor(2, 5000, "t", text)).string()),
            TextStoreFailure::invalidFile);
  EXPECT_EQ(describeFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                              metadataFor(1, 5000, std::string(101, 'p'), text)).string()),
            TextStoreFailure::invalidFile);
  EXPECT_EQ(describeFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                              metadataFor(1, 4999, "t", text)).string()),
            TextStoreFailure::invalidFile);
  // Metadata that is no record is a decoding error passed on.
  const auto garbled = wait(store_.describe(
      handWrittenRecord(foundation::Uuid::random().lowercaseText(), text, R"({"version":1})").string()));
  ASSERT_FALSE(garbled);
  EXPECT_FALSE(garbled.error().failure);

  // An upper-case record folder is still a record.
  const auto upper = handWrittenRecord(foundation::Uuid::random().text(), text, good);
  EXPECT_EQ(wait(store_.read(upper.string())), text);
}

TEST_F(PastedTextStoreTest, RestoresOnlySmallRecordsThatStillMatch) {
  const std::string large(25001, 'l');
  EXPECT_EQ(readFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), "small",
                                          metadataFor(1, 25001, "l", "small")).string()),
            TextStoreFailure::tooLargeToRestore);
  const std::string wide(100001, 'w');
  EXPECT_EQ(readFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), wide,
                                          metadataFor(1, 20000, "w", wide)).string()),
            TextStoreFailure::tooLargeToRestore);
  std::string largest;
  for (int i = 0; i < 25000; ++i) largest += "\xC3\xA9";  // the largest count restored, in 50,000 bytes
  EXPECT_EQ(readFailure(created(largest).path), std::nullopt);

  auto edited = created(std::string(5000, 'e'));
  auto bytes = foundation::testing::readTestFile(edited.path);
  bytes[10] = 'f';
  foundation::testing::writeTestFile(edited.path, bytes);
  EXPECT_EQ(readFailure(edited.path), TextStoreFailure::contentChanged);

  // Invalid UTF-8 behind a digest that matches it.
  const std::string invalid = std::string(4999, 'i') + "\xFF";
  EXPECT_EQ(readFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), invalid,
                                          metadataFor(1, 5000, "i", invalid)).string()),
            TextStoreFailure::contentChanged);
  // A count that disagrees with the text.
  const std::string text(5000, 'c');
  EXPECT_EQ(readFailure(handWrittenRecord(foundation::Uuid::random().lowercaseText(), text,
                                          metadataFor(1, 5001, "c", text)).string()),
            TextStoreFailure::contentChanged);
}

TEST_F(PastedTextStoreTest, RefusesARecordsFolderReachedThroughALink) {
  std::filesystem::create_directories(directory_.path() / "real");
  std::filesystem::create_directories(root().parent_path());
  std::filesystem::create_directory_symlink(directory_.path() / "real", root());
  EXPECT_EQ(wait(store_.create(std::string(5000, 'a'))).error().failure, TextStoreFailure::invalidFile);
  EXPECT_TRUE(std::filesystem::is_empty(directory_.path() / "real"));
}

}  // namespace
}  // namespace wayfern
