#include "app/conversation/attachments/local_files/conversation_local_file_inspect_command.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

// The command's answer as the page would read it: the result's JSON, or the failure's plain text.
std::string answerText(const std::expected<VadedJSONValue, ConversationWebItemFailure>& answer) {
  if (!answer) return "failure " + answer.error().plainText();
  return foundation::writeJson(*answer).value();
}

TEST(ConversationLocalFileInspectCommandTest, NamesFilesAndFoldersAndRefusesWhatIsNoSuchRequest) {
  foundation::testing::TemporaryDirectory directory;
  const auto folder = directory.path() / "notes";
  const auto file = folder / "plan.md";
  foundation::testing::writeTestFile(file, "# plan");
  const MacOSConversationLocalFileAccess access;
  struct Case {
    VadedJSONValue params;
    std::string answer;
  };
  const Case cases[] = {
      {VadedJSONObject{{"path", file.string()}}, R"({"kind":"file"})"},
      {VadedJSONObject{{"path", file.string() + ":12"}}, R"({"kind":"file"})"},
      {VadedJSONObject{{"path", file.string() + ":12:7"}}, R"({"kind":"file"})"},
      {VadedJSONObject{{"path", folder.string()}}, R"({"kind":"folder"})"},
      {VadedJSONObject{{"path", (folder / "gone.md").string()}}, "failure localFileInspection(fileUnavailable(code: 2))"},
      {VadedJSONObject{{"path", file.string()}, {"line", 3}}, "failure invalidLocalFileInspectRequest"},
      {VadedJSONObject{{"path", 3}}, "failure invalidLocalFileInspectRequest"},
      {VadedJSONObject{}, "failure invalidLocalFileInspectRequest"},
      {VadedJSONValue(file.string()), "failure invalidLocalFileInspectRequest"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(answerText(runLocalFileInspectCommand(test.params, access)), test.answer)
        << foundation::writeJson(test.params).value();
  }
}

}  // namespace
}  // namespace wayfern
