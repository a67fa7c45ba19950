#include "app/conversation/desktop_services/paste/macos_conversation_attachment_paste_materialization.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using PasteCase = ConversationAttachmentPasteFailure::Case;
using namespace std::chrono_literals;

// A program that fulfils its promise only when asked, as a drag source does: it writes `written` files
// into the destination and reports `reported` of them (or an error), on the queue it is given.
class PromisingProgram final : public MacOSConversationFilePromiseReceiving {
 public:
  struct Script {
    std::vector<std::string> names;
    std::vector<std::string> written;
    std::vector<std::string> reported;
    std::optional<int> errorCode;
    bool delivers = true;
  };
  explicit PromisingProgram(Script script) : script_(std::move(script)) {}
  std::vector<std::string> fileNames() const override { return script_.names; }
  void receivePromisedFiles(std::filesystem::path destination, boost::asio::any_io_executor queue, Reader reader) override {
    if (!script_.delivers) return;
    boost::asio::post(queue, [script = script_, destination, reader] {
      for (const auto& name : script.written) foundation::testing::writeTestFile(destination / name, "promised " + name);
      if (script.errorCode) return reader(std::nullopt, script.errorCode);
      for (const auto& name : script.reported) reader(destination / name, std::nullopt);
    });
  }

 private:
  Script script_;
};

class PasteMaterializationTest : public ::testing::Test {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  std::future<ConversationAttachmentPasteResult> start(MacOSConversationAttachmentPasteMaterialization& materialization,
                                                       std::filesystem::path folder,
                                                       boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(
        io_.get_executor(), materialization.materialize(std::move(folder), clock_.continuousNow() + 10s), cancellation);
  }
  ConversationAttachmentPasteResult settle(std::future<ConversationAttachmentPasteResult> result) {
    return foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the materialisation");
  }
  ConversationAttachmentPasteResult run(std::vector<MacOSConversationRawPasteboardFile> raw,
                                        std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> receivers = {},
                                        std::vector<ConversationAttachmentSelection> local = {}) {
    MacOSConversationAttachmentPasteMaterialization materialization(dependencies(), std::move(local), std::move(receivers),
                                                                    std::move(raw));
    return settle(start(materialization, workspace()));
  }
  MacOSConversationAttachmentPasteMaterialization::Dependencies dependencies() { return {&clock_, &blocking_}; }
  std::set<std::string> workspaceEntries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(workspace())) names.insert(entry.path().filename().string());
    return names;
  }
  static std::vector<std::string> selectedNames(const ConversationAttachmentPasteResult& result) {
    std::vector<std::string> names;
    for (const auto& selection : std::get<ConversationAttachmentPasteResult::Selected>(result.value).selections) {
      names.push_back(selection.name);
    }
    return names;
  }
  static ConversationAttachmentPasteResult failed(PasteCase kind, std::optional<std::int32_t> code = std::nullopt) {
    return {ConversationAttachmentPasteResult::Failed{{kind, code}}};
  }
  static std::shared_ptr<MacOSConversationFilePromiseReceiving> program(PromisingProgram::Script script) {
    return std::make_shared<PromisingProgram>(std::move(script));
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_{1};

  void SetUp() override { std::filesystem::create_directories(workspace()); }
};

TEST_F(PasteMaterializationTest, WritesPastedDataUnderFreeNamesAndReplacesNothing) {
  foundation::testing::writeTestFile(workspace() / "clipboard-image.png", "the user's own image");
  foundation::testing::writeTestFile(workspace() / "Makefile", "all:");
  foundation::testing::writeTestFile(workspace() / "Makefile (2)", "the user's second");
  const auto result = run({{"clipboard-image.png", "new image"}, {"Makefile", "one"}, {"Makefile", "two"}});
  ASSERT_TRUE(std::holds_alternative<ConversationAttachmentPasteResult::Selected>(result.value));
  // Staged as Makefile and Makefile (2), moved in name order.
  EXPECT_EQ(selectedNames(result),
            (std::vector<std::string>{"Makefile (3)", "Makefile (2) (2)", "clipboard-image (2).png"}));
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "clipboard-image.png"), "the user's own image");
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "clipboard-image (2).png"), "new image");
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "Makefile"), "all:");
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "Makefile (3)"), "one");
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "Makefile (2) (2)"), "two");
  const auto& selections = std::get<ConversationAttachmentPasteResult::Selected>(result.value).selections;
  EXPECT_EQ(selections[2].path, (workspace() / "clipboard-image (2).png").string());
  EXPECT_EQ(workspaceEntries(), (std::set<std::string>{"Makefile", "Makefile (2)", "Makefile (3)", "Makefile (2) (2)",
                                                       "clipboard-image.png", "clipboard-image (2).png"}));
}

TEST_F(PasteMaterializationTest, ReceivesPromisedFilesAfterTheLocalSelections) {
  const ConversationAttachmentSelection local{foundation::Uuid::random(), ConversationAttachmentPickerKind::filesAndFolders,
                                              "notes.txt", "/elsewhere/notes.txt", false};
  const auto result = run({}, {program({{"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt", "c.txt"}, std::nullopt, true}),
                               program({{}, {"d.txt"}, {"d.txt"}, std::nullopt, true})},
                          {local});
  EXPECT_EQ(selectedNames(result), (std::vector<std::string>{"notes.txt", "a.txt", "b.txt", "c.txt", "d.txt"}));
  EXPECT_EQ(foundation::testing::readTestFile(workspace() / "d.txt"), "promised d.txt");
  EXPECT_EQ(workspaceEntries(), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST_F(PasteMaterializationTest, RefusesStagedFilesThatAreNotWhatWasPromised) {
  struct Case {
    const char* what;
    PromisingProgram::Script script;
    std::size_t localCount;
    ConversationAttachmentPasteResult expected;
  };
  const std::vector<Case> cases{
      {"two files written, one reported", {{"a"}, {"a", "b"}, {"a"}, std::nullopt, true}, 0, failed(PasteCase::materializedFileInvalid)},
      {"one file reported twice", {{"a", "b"}, {"a"}, {"a", "a"}, std::nullopt, true}, 0, failed(PasteCase::materializedFileInvalid)},
      {"a file outside the staging folder", {{"a"}, {}, {"../a"}, std::nullopt, true}, 0, failed(PasteCase::materializedFileInvalid)},
      {"an error of the promising program", {{"a"}, {}, {}, 13, true}, 0, failed(PasteCase::promisedFileReceptionFailed, 13)},
      {"20 local selections and 13 promised files",
       {std::vector<std::string>(13, "x"), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, std::nullopt, true},
       20, failed(PasteCase::tooManyFiles)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    std::vector<ConversationAttachmentSelection> local(testCase.localCount);
    EXPECT_EQ(run({}, {program(testCase.script)}, local), testCase.expected);
    EXPECT_TRUE(workspaceEntries().empty());
  }
}

TEST_F(PasteMaterializationTest, APromiseNeverKeptEndsAtTheDeadline) {
  MacOSConversationAttachmentPasteMaterialization materialization(
      dependencies(), {}, {program({{"late.txt"}, {}, {}, std::nullopt, false})}, {{"raw.txt", "data"}});
  auto result = start(materialization, workspace());
  (void)foundation::testing::runIoContextUntil(io_, [this] { return !workspaceEntries().empty(); }, kWaitLimit);
  io_.poll();
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  clock_.advance(9s, [&] { io_.poll(); });
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  clock_.advance(1s, [&] { io_.poll(); });
  EXPECT_EQ(settle(std::move(result)), failed(PasteCase::promisedFileReceptionFailed, 60));
  EXPECT_TRUE(workspaceEntries().empty());
}

TEST_F(PasteMaterializationTest, CancellingWhilePromisesAreAwaitedLeavesNothing) {
  MacOSConversationAttachmentPasteMaterialization materialization(
      dependencies(), {}, {program({{"late.txt"}, {}, {}, std::nullopt, false})}, {{"raw.txt", "data"}});
  boost::asio::cancellation_signal cancel;
  auto result = start(materialization, workspace(), cancel.slot());
  (void)foundation::testing::runIoContextUntil(io_, [this] { return !workspaceEntries().empty(); }, kWaitLimit);
  io_.poll();
  ASSERT_EQ(workspaceEntries().size(), 1u);  // the staging folder
  cancel.emit(boost::asio::cancellation_type::terminal);
  EXPECT_EQ(settle(std::move(result)), failed(PasteCase::cancelled));
  EXPECT_TRUE(workspaceEntries().empty());
}

TEST_F(PasteMaterializationTest, TheWorkspaceMustBeAFolderALinkToOneServes) {
  std::filesystem::create_directory_symlink(workspace(), directory_.path() / "linked");
  foundation::testing::writeTestFile(directory_.path() / "file", "x");
  MacOSConversationAttachmentPasteMaterialization materialization(dependencies(), {}, {}, {{"a.txt", "a"}});
  EXPECT_EQ(settle(start(materialization, directory_.path() / "file")), failed(PasteCase::workspaceInvalid));
  EXPECT_EQ(settle(start(materialization, directory_.path() / "missing")), failed(PasteCase::workspaceInvalid));
  const auto linked = settle(start(materialization, directory_.path() / "linked"));
  EXPECT_EQ(selectedNames(linked), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(std::get<ConversationAttachmentPasteResult::Selected>(linked.value).selections[0].path,
            (std::filesystem::canonical(workspace()) / "a.txt").string());
}

TEST_F(PasteMaterializationTest, NamesAreSafeFolderEntries) {
  EXPECT_EQ(sanitizedPastedFileName("../../etc/passwd"), "passwd");
  EXPECT_EQ(sanitizedPastedFileName("..", std::string_view("application/pdf")), "Pasted File.pdf");
  EXPECT_EQ(sanitizedPastedFileName(std::string("a\0b", 3)), "ab");
  EXPECT_EQ(sanitizedPastedFileName("photo", std::string_view("image/png")), "photo.png");
  EXPECT_EQ(sanitizedPastedFileName("photo.jpeg", std::string_view("image/png")), "photo.jpeg");
  EXPECT_EQ(sanitizedPastedFileName(std::string(300, 'n')).size(), 255u);
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xE6\x97\xA5";  // three bytes each
  EXPECT_EQ(sanitizedPastedFileName(wide).size(), 255u);
}

}  // namespace
}  // namespace wayfern
