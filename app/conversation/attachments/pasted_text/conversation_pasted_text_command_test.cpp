#include "app/conversation/attachments/pasted_text/conversation_pasted_text_command.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/conversation/attachments/paste/testing/recording_attachment_command_host.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class PastedTextCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.home = directory_.path() / "home"; }

  void run(foundation::Json params) {
    ConversationBridgeCommand command{ConversationDocumentGeneration::random(), "text-1", ConversationBridgeCommandKind::pastedText,
                                      std::move(params), 10'000};
    auto done = foundation::testing::futureOfAwaitable(io_.get_executor(), handlePastedText(host_, blocking_, std::move(command)));
    foundation::testing::waitOnIoContext(io_, std::move(done), kWaitLimit, "the pasted text");
  }
  void runText(std::string_view params) { run(*foundation::readJson(params)); }
  static foundation::Json object(std::initializer_list<std::pair<const std::string, foundation::Json>> members) {
    return foundation::JsonObject(members);
  }
  // The reason of the only answer, which must be a failure.
  std::string failureReason() {
    EXPECT_TRUE(host_.results.empty());
    if (host_.failures.size() != 1) return "no single failure";
    EXPECT_EQ(host_.failures[0].code(), "pastedTextFailed");
    const auto* text = std::get_if<ConversationWebItemFailure::Text>(&host_.failures[0].payload());
    auto reason = text ? text->value : host_.failures[0].plainText();
    host_.failures.clear();
    return reason;
  }
  foundation::Json onlyResult() {
    EXPECT_TRUE(host_.failures.empty()) << (host_.failures.empty() ? "" : host_.failures[0].plainText());
    if (host_.results.size() != 1) return nullptr;
    auto result = host_.results[0];
    host_.results.clear();
    return result;
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{1};
  testing::RecordingAttachmentCommandHost host_;
};

TEST_F(PastedTextCommandTest, CreatesDescribesAndRestoresARecord) {
  const std::string text(6000, 'p');
  run(object({{"action", "create"}, {"text", text}}));
  const auto created = onlyResult();
  const auto& attachments = *created.find("attachments")->ifArray();
  ASSERT_EQ(attachments.size(), 1u);
  const std::string path = *attachments[0].findString("path");
  EXPECT_EQ(*attachments[0].find("characterCount"), foundation::Json(6000));
  EXPECT_TRUE(created.find("text")->isNull());
  EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path(), directory_.path() / "home" / "attachments" / "pasted-text");
  EXPECT_EQ(host_.authorized, (std::vector<std::string>{path}));
  EXPECT_EQ(attachments[0].find("sha256"), nullptr);

  const auto outside = (directory_.path() / foundation::Uuid::random().lowercaseText() / "pasted-text.txt").string();
  run(object({{"action", "describe"}, {"paths", foundation::JsonArray{outside, path}}}));
  const auto described = onlyResult();
  EXPECT_EQ(*described.find("attachments"), foundation::Json(foundation::JsonArray{attachments[0]}));
  runText(R"({"action":"describe","paths":[]})");
  EXPECT_EQ(onlyResult(), *foundation::readJson(R"({"attachments":[],"text":null})"));

  run(object({{"action", "read"}, {"path", path}}));
  EXPECT_EQ(onlyResult(), object({{"attachments", foundation::JsonArray{}}, {"text", text}}));
  foundation::testing::writeTestFile(path, std::string(6000, 'q'));
  run(object({{"action", "read"}, {"path", path}}));
  EXPECT_EQ(failureReason(), "contentChanged");
}

TEST_F(PastedTextCommandTest, MalformedRequestsFailAsInvalidRequest) {
  const std::string text(6000, 't');
  std::vector<std::string> many(33, "/a");
  foundation::JsonArray thirtyThree(many.begin(), many.end());
  for (const auto& params : std::vector<foundation::Json>{
           nullptr, foundation::JsonObject{}, object({{"action", 5}}), object({{"action", "create"}, {"text", "short text"}}),
           object({{"action", "create"}, {"text", text}, {"extra", 1}}), object({{"action", "describe"}, {"paths", thirtyThree}}),
           object({{"action", "describe"}, {"paths", foundation::JsonArray{"/a", 5}}}), object({{"action", "forget"}, {"path", "/a"}}),
           object({{"action", "read"}, {"path", 5}})}) {
    run(params);
    EXPECT_EQ(failureReason(), "invalidRequest");
  }
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "home" / "attachments"));
}

TEST_F(PastedTextCommandTest, FailuresAreSentAndResultsOnlyForTheCurrentDocument) {
  host_.home = std::unexpected(std::string("the runtime has no home"));
  runText(R"({"action":"describe","paths":[]})");
  EXPECT_EQ(failureReason(), "the runtime has no home");
  host_.home = directory_.path() / "home";
  host_.current = false;
  runText(R"({"action":"describe","paths":[]})");
  EXPECT_TRUE(host_.results.empty());
  EXPECT_TRUE(host_.failures.empty());
}

}  // namespace
}  // namespace wayfern
