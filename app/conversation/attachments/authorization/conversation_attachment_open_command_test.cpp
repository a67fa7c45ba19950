#include "app/conversation/attachments/authorization/conversation_attachment_open_command.hpp"

#include <fstream>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

class AttachmentOpenCommandTest : public ::testing::Test {
 protected:
  AttachmentOpenCommandTest() {
    std::ofstream(directory_.path() / "report.txt") << "words";
    std::filesystem::create_directory(directory_.path() / "project");
    std::ofstream(directory_.path() / "viewed.png") << "image";
    handlers_->attachmentFileAccess.authorize({path("report.txt"), path("project")});
    handlers_->attachmentImageAccess.authorize({path("viewed.png")});
  }
  std::string path(const char* name) const { return (directory_.path() / name).string(); }
  // The page's answer: the result, or the failure's code.
  std::string open(const std::string& params) {
    std::string answer;
    ConversationAttachmentOpenAnswers answers{
        [&answer](VadedJSONValue result) -> boost::asio::awaitable<void> {
          answer = *foundation::writeJson(result);
          co_return;
        },
        [&answer](ConversationWebItemFailure failure) -> boost::asio::awaitable<void> {
          answer = failure.code();
          co_return;
        }};
    const auto launch = [this](const std::string& launched) {
      launched_.push_back(launched);
      return acceptsLaunch_;
    };
    boost::asio::io_context io;
    foundation::spawnTask(io.get_executor(),
                          handleAttachmentOpen(handlers_, launch, answers, *foundation::readJson(params)), "attachment open");
    io.run();
    return answer;
  }
  std::string pathParams(const char* name) const { return R"({"path":")" + path(name) + R"("})"; }

  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<ConversationFileAccessHandlers> handlers_ = std::make_shared<ConversationFileAccessHandlers>(std::nullopt);
  std::vector<std::string> launched_;
  bool acceptsLaunch_ = true;
};

TEST_F(AttachmentOpenCommandTest, AnsweredByWhatThePathIsAndWhetherItWasAuthorisedForFiles) {
  std::ofstream(directory_.path() / "never.txt") << "x";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {pathParams("report.txt"), R"({"disposition":"openedWithDefaultApplication","opened":true})"},
      {pathParams("project"), R"({"disposition":"revealedInFinder","opened":true})"},
      {pathParams("never.txt"), "attachmentOpenFailed"},
      {pathParams("viewed.png"), "attachmentOpenFailed"},  // authorised for the image scheme only
      {R"({"path":"/x","more":1})", "invalidAttachmentOpenRequest"},
      {R"({"path":1})", "invalidAttachmentOpenRequest"},
      {"null", "invalidAttachmentOpenRequest"},
  };
  for (const auto& [params, expected] : cases) EXPECT_EQ(open(params), expected) << params;
  EXPECT_EQ(launched_, (std::vector<std::string>{path("report.txt"), path("project")}));
}

TEST_F(AttachmentOpenCommandTest, ARefusedLaunchIsAnOpenFailure) {
  acceptsLaunch_ = false;
  EXPECT_EQ(open(pathParams("report.txt")), "attachmentOpenFailed");
}

}  // namespace
}  // namespace wayfern
