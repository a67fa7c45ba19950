#include "app/conversation/attachments/paste/conversation_attachment_paste_command.hpp"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/conversation/attachments/paste/conversation_attachment_paste_request.hpp"
#include "app/conversation/attachments/paste/testing/recording_attachment_command_host.hpp"
#include "app/conversation/desktop_services/paste/macos_conversation_attachment_paste_materialization.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using PageFailure = ConversationWebItemFailure::Case;

foundation::Json parsed(std::string_view text) { return *foundation::readJson(text); }

// A paste read as the test scripts it; what it hands on is a real materialisation.
class ScriptedPaste final : public ConversationAttachmentPasting {
 public:
  explicit ScriptedPaste(std::function<ConversationAttachmentPasteOutcome()> outcome) : outcome_(std::move(outcome)) {}
  boost::asio::awaitable<ConversationAttachmentPasteOutcome> readPaste(ConversationAttachmentPasteSource,
                                                                        std::vector<ConversationAttachmentPasteFile>) override {
    co_return outcome_();
  }

 private:
  std::function<ConversationAttachmentPasteOutcome()> outcome_;
};

// A drop whose promised file never arrives.
class SilentPromise final : public MacOSConversationFilePromiseReceiving {
 public:
  std::vector<std::string> fileNames() const override { return {"never.txt"}; }
  void receivePromisedFiles(std::filesystem::path, boost::asio::any_io_executor, Reader) override {}
};

class AttachmentPasteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(workspace());
    host_.workspace = workspace();
  }
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }
  ConversationBridgeCommand command(std::string params = R"({"source":"clipboard","files":[]})",
                                    std::uint64_t deadline = 10'000) {
    return {ConversationDocumentGeneration::random(), "paste-1", ConversationBridgeCommandKind::attachmentPaste,
            parsed(params), deadline};
  }
  ConversationAttachmentPasteOutcome pending(std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promises = {}) {
    return {ConversationAttachmentPasteOutcome::Materialize{std::make_shared<MacOSConversationAttachmentPasteMaterialization>(
        MacOSConversationAttachmentPasteMaterialization::Dependencies{&clock_, &blocking_}, std::vector<ConversationAttachmentSelection>{},
        std::move(promises), std::vector<MacOSConversationRawPasteboardFile>{{"clipboard-image.png", "image"}})}};
  }
  std::future<void> start(ConversationAttachmentPasting& paste, ConversationBridgeCommand bridgeCommand,
                          boost::asio::cancellation_slot slot = {}) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                  handleAttachmentPaste(host_, paste, clock_, std::move(bridgeCommand)), slot);
  }
  void settle(std::future<void> done) { foundation::testing::waitOnIoContext(io_, std::move(done), kWaitLimit, "the paste"); }
  void runToEnd(std::function<ConversationAttachmentPasteOutcome()> outcome, ConversationBridgeCommand bridgeCommand) {
    ScriptedPaste paste(std::move(outcome));
    settle(start(paste, std::move(bridgeCommand)));
  }
  std::vector<PageFailure> failureCases() const {
    std::vector<PageFailure> cases;
    for (const auto& failure : host_.failures) cases.push_back(failure.kind());
    return cases;
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_{1};
  testing::RecordingAttachmentCommandHost host_;
};

TEST(AttachmentPasteRequest, DecodesExactlyTheTwoMembersAndTheirFiles) {
  const auto file = [](std::string name, std::string type, std::string count) {
    return R"({"name":)" + foundation::writeJson(foundation::Json(name)).value() + R"(,"mediaType":)" +
           foundation::writeJson(foundation::Json(type)).value() + R"(,"byteCount":)" + count + "}";
  };
  const auto request = decodeAttachmentPasteRequest(parsed(R"({"source":"drag","files":[)" + file("a.png", "image/png", "3") + "]}"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->source, ConversationAttachmentPasteSource::drag);
  EXPECT_EQ(request->files, (std::vector<ConversationAttachmentPasteFile>{{"a.png", "image/png", 3}}));
  std::string many = R"({"source":"clipboard","files":[)";
  for (int i = 0; i < 33; ++i) many += (i ? "," : "") + file("f", "", "0");
  for (const std::string& refused : std::vector<std::string>{
           R"({"source":"drop","files":[]})", R"({"source":"clipboard","files":[],"extra":1})", many + "]}",
           R"({"source":"clipboard","files":[)" + file(std::string(1025, 'n'), "", "0") + "]}",
           R"({"source":"clipboard","files":[)" + file("n", std::string(256, 't'), "0") + "]}",
           R"({"source":"clipboard","files":[)" + file(std::string("a\0b", 3), "", "0") + "]}",
           R"({"source":"clipboard","files":[)" + file("n", "", "-1") + "]}",
           R"({"source":"clipboard","files":[)" + file("n", "", "1.5") + "]}",
           R"({"source":"clipboard","files":[)" + file("", "", "1") + "]}"}) {
    EXPECT_FALSE(decodeAttachmentPasteRequest(parsed(refused))) << refused.substr(0, 80);
  }
  EXPECT_TRUE(decodeAttachmentPasteRequest(parsed(R"({"source":"clipboard","files":[)" + file(std::string(1024, 'n'), std::string(255, 't'), "0") + "]}")));
}

TEST_F(AttachmentPasteCommandTest, ImmediateAnswers) {
  runToEnd([] { return ConversationAttachmentPasteOutcome{ConversationAttachmentPasteOutcome::NotHandled{}}; }, command());
  ASSERT_EQ(host_.results.size(), 1u);
  EXPECT_EQ(host_.results[0], parsed(R"({"handled":false,"attachments":[]})"));
  const ConversationAttachmentSelection local{foundation::Uuid::random(), ConversationAttachmentPickerKind::filesAndFolders,
                                              "a.txt", "/files/a.txt", false};
  runToEnd([&] { return ConversationAttachmentPasteOutcome{ConversationAttachmentPasteOutcome::Selected{{local}}}; }, command());
  ASSERT_EQ(host_.results.size(), 2u);
  EXPECT_EQ(host_.results[1], parsed(R"({"handled":true,"attachments":[{"id":")" + local.id.text() +
                                     R"(","kind":"filesAndFolders","name":"a.txt","path":"/files/a.txt","isDirectory":false}]})"));
  EXPECT_EQ(host_.authorized, (std::vector<std::string>{"/files/a.txt"}));
  runToEnd([] { return ConversationAttachmentPasteOutcome{ConversationAttachmentPasteOutcome::NotHandled{}}; },
           command(R"({"source":"drop","files":[]})"));
  host_.channel = false;
  runToEnd([this] { return pending(); }, command());
  EXPECT_EQ(failureCases(), (std::vector<PageFailure>{PageFailure::invalidAttachmentPasteRequest, PageFailure::documentNotReady}));
}

TEST_F(AttachmentPasteCommandTest, APendingPasteLandsInTheWorkspaceAndIsAuthorised) {
  runToEnd([this] { return pending(); }, command());
  ASSERT_EQ(host_.results.size(), 1u) << (host_.failures.empty() ? "" : host_.failures[0].plainText());
  const auto& attachments = *host_.results[0].find("attachments")->ifArray();
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(*attachments[0].findString("name"), "clipboard-image.png");
  EXPECT_TRUE(std::filesystem::exists(workspace() / "clipboard-image.png"));
  EXPECT_EQ(host_.authorized, (std::vector<std::string>{(workspace() / "clipboard-image.png").string()}));
}

TEST_F(AttachmentPasteCommandTest, AWorkspaceLookupThatUsesTheDeadlineUpStartsNothing) {
  host_.onResolve = [this](foundation::ContinuousClock::time_point deadline) {
    clock_.advance(std::chrono::duration_cast<foundation::Clock::Duration>(deadline - clock_.continuousNow()));
  };
  runToEnd([this] { return pending(); }, command());
  EXPECT_EQ(failureCases(), (std::vector<PageFailure>{PageFailure::attachmentPasteDeadlineExceeded}));
  EXPECT_TRUE(std::filesystem::is_empty(workspace()));
}

TEST_F(AttachmentPasteCommandTest, APromiseNeverDeliveredMeetsTheDeadline) {
  ScriptedPaste paste([this] { return pending({std::make_shared<SilentPromise>()}); });
  auto done = start(paste, command(R"({"source":"drag","files":[]})", 3'000));
  (void)foundation::testing::runIoContextUntil(io_, [this] { return !std::filesystem::is_empty(workspace()); }, kWaitLimit);
  io_.poll();
  clock_.advance(3s, [this] { io_.poll(); });
  settle(std::move(done));
  ASSERT_EQ(host_.failures.size(), 1u);
  // Whichever of the two ends first: the race's deadline or the reception's own.
  const auto kind = host_.failures[0].kind();
  EXPECT_TRUE(kind == PageFailure::attachmentPasteDeadlineExceeded || kind == PageFailure::attachmentPaste) << host_.failures[0].plainText();
  EXPECT_TRUE(std::filesystem::is_empty(workspace()));
}

TEST_F(AttachmentPasteCommandTest, ACancelledPasteAnswersNothingAndLeavesNoStagingFolder) {
  ScriptedPaste paste([this] { return pending({std::make_shared<SilentPromise>()}); });
  boost::asio::cancellation_signal cancel;
  auto done = start(paste, command(), cancel.slot());
  (void)foundation::testing::runIoContextUntil(io_, [this] { return !std::filesystem::is_empty(workspace()); }, kWaitLimit);
  io_.poll();
  ASSERT_FALSE(std::filesystem::is_empty(workspace()));
  cancel.emit(boost::asio::cancellation_type::terminal);
  settle(std::move(done));
  EXPECT_TRUE(host_.results.empty());
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_TRUE(std::filesystem::is_empty(workspace()));
}

TEST_F(AttachmentPasteCommandTest, AnAnswerForAReloadedPageIsDropped) {
  host_.current = false;
  runToEnd([this] { return pending(); }, command());
  EXPECT_TRUE(host_.results.empty());
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_TRUE(std::filesystem::exists(workspace() / "clipboard-image.png"));  // what finished stays
}

}  // namespace
}  // namespace wayfern
