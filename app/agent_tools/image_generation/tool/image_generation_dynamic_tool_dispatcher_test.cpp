#include "app/agent_tools/image_generation/tool/image_generation_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <string>
#include <vector>

#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::readJson;

// The executor's side of a call: what it was handed and the ending it is scripted to report. It stands
// in for the image service's executor, which the executor's own tests run against the service stand-in.
class ScriptedImageGenerationExecutor final : public ImageGenerationExecuting {
 public:
  boost::asio::awaitable<ImageGenerationExecution> generate(
      ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations) override {
    requests.push_back(std::move(request));
    handedAuthorizations.push_back(std::move(authorizations));
    co_return ending;
  }

  ImageGenerationExecution ending = ImageGenerationOutcome{ImageGenerationCancellation{false}};
  std::vector<ImageGenerationRequest> requests;
  std::vector<std::vector<ImageGenerationReferencedFileAuthorization>> handedAuthorizations;
};

AgentRuntimeDynamicToolCall imageCall(std::string_view arguments, std::optional<std::string> toolNamespace = std::nullopt,
                                      std::string tool = "image_gen") {
  return AgentRuntimeDynamicToolCall{.identity = {VadedRequestID::integer(1), testing::kGeneration, testing::thread("thr_1"),
                                                  testing::turn("turn_1"), "call_1"},
                                     .toolNamespace = std::move(toolNamespace),
                                     .tool = std::move(tool),
                                     .arguments = readJson(arguments).value(),
                                     .visionServiceSelection = std::nullopt};
}

class ImageGenerationDynamicToolDispatcherTest : public ::testing::Test {
 protected:
  AgentRuntimeDynamicToolOutcome outcomeOf(AgentRuntimeDynamicToolCall call) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), dispatcher_.handle(std::move(call)));
    io_.run();
    io_.restart();
    return future.get();
  }

  // The answer's JSON object and success flag.
  std::pair<VadedJSONValue, bool> answerOf(std::string_view arguments) {
    auto outcome = outcomeOf(imageCall(arguments));
    EXPECT_TRUE(outcome) << arguments;
    EXPECT_EQ(outcome->contentItems.size(), 1u);
    return {readJson(outcome->contentItems.front().value()).value(), outcome->success};
  }

  std::string image(std::string_view name, std::string_view bytes) {
    const auto path = directory_.path() / name;
    foundation::testing::writeTestFile(path, bytes);
    return path.string();
  }

  boost::asio::io_context io_;
  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<ScriptedImageGenerationExecutor> executor_ = std::make_shared<ScriptedImageGenerationExecutor>();
  std::shared_ptr<MacOSImageGenerationReferenceAuthorizationStore> store_ =
      std::make_shared<MacOSImageGenerationReferenceAuthorizationStore>(directory_.path() / "home");
  ImageGenerationDynamicToolDispatcher dispatcher_{executor_, store_};
};

TEST_F(ImageGenerationDynamicToolDispatcherTest, CallsWithANamespaceOrAnotherNameAreDeclined) {
  for (auto call : {imageCall(R"({"prompt": "x"})", "corvane_talvo_web"), imageCall(R"({"prompt": "x"})", ""),
                    imageCall(R"({"prompt": "x"})", std::nullopt, "image_generation")}) {
    EXPECT_EQ(outcomeOf(std::move(call)), std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable));
  }
  EXPECT_TRUE(executor_->requests.empty());
}

TEST_F(ImageGenerationDynamicToolDispatcherTest, RefusedArgumentsAreAnsweredBeforeAnyFileOrServiceIsTouched) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"prompt": "x", "size": "1024x1024", "n": 2})", "unknownFields"},
      {R"({"prompt": {"prompt": "x"}})", "invalidPromptType"},
      {R"({"prompt": " \n\t "})", "invalidPrompt"},
      {R"({"prompt": "x", "referenced_image_paths": "/a.png"})", "invalidImagePathsType"},
      {R"({"prompt": "x", "referenced_image_paths": null})", "invalidImagePathsType"},
      {R"({"prompt": "x", "referenced_image_paths": ["relative.png"]})", "invalidImagePath"},
  };
  for (const auto& [arguments, error] : cases) {
    const auto [answer, success] = answerOf(arguments);
    EXPECT_EQ(*answer.findString("error"), error) << arguments;
    EXPECT_EQ(*answer.find("requestSent"), VadedJSONValue(false)) << arguments;
    EXPECT_FALSE(success);
  }
  EXPECT_EQ(*answerOf(R"({"prompt": "x", "size": "s", "n": 1})").first.find("fields"), readJson(R"(["n", "size"])").value());
  EXPECT_TRUE(executor_->requests.empty());
}

TEST_F(ImageGenerationDynamicToolDispatcherTest, AReferenceThatCannotBeAuthorisedIsNeverSent) {
  const auto present = image("present.png", "png");
  const auto missing = (directory_.path() / "missing.png").string();
  const auto link = (directory_.path() / "link.png").string();
  std::filesystem::create_symlink(present, link);
  const std::vector<std::pair<std::string, VadedJSONValue>> cases = {
      {missing, VadedJSONObject{{"error", "referencedImageUnavailable"}, {"path", missing}, {"requestSent", false}}},
      {link, VadedJSONObject{{"error", "referencedImageUnavailable"}, {"path", link}, {"requestSent", false}}},
      {present + "/../present.png", VadedJSONObject{{"error", "referencedImageInvalidPath"},
                                                    {"path", present + "/../present.png"},
                                                    {"requestSent", false}}},
  };
  for (const auto& [path, expected] : cases) {
    const auto [answer, success] =
        answerOf(foundation::writeJson(VadedJSONObject{{"prompt", "edit"}, {"referenced_image_paths", VadedJSONArray{present, path}}})
                     .value());
    EXPECT_EQ(answer, expected);
    EXPECT_FALSE(success);
  }
  EXPECT_TRUE(executor_->requests.empty());
}

TEST_F(ImageGenerationDynamicToolDispatcherTest, TheExecutorGetsTheTrimmedPromptAndOneIdentityPerPathInOrder) {
  const auto first = image("first.png", "1");
  const auto second = image("second.webp", "22");
  executor_->ending = ImageGenerationOutcome{ImageGenerationResult{
      .model = "dovuve/nlm-image-2", .mimeType = "image/png", .fileURL = "/home/generated_images/imagegen-a.png",
      .usage = std::nullopt, .referenceProcessing = {VadedJSONObject{{"path", second}}, VadedJSONObject{{"path", first}}}}};
  const auto [answer, success] = answerOf(
      foundation::writeJson(VadedJSONObject{{"prompt", "\n  Make it blue \n"}, {"referenced_image_paths", VadedJSONArray{second, first, second}}})
          .value());
  EXPECT_TRUE(success);
  EXPECT_EQ(answer, (VadedJSONValue(VadedJSONObject{
                        {"requestSent", true},
                        {"model", "dovuve/nlm-image-2"},
                        {"mimeType", "image/png"},
                        {"path", "/home/generated_images/imagegen-a.png"},
                        {"referenceProcessing", VadedJSONArray{VadedJSONObject{{"path", second}}, VadedJSONObject{{"path", first}}}}})));
  ASSERT_EQ(executor_->requests.size(), 1u);
  EXPECT_EQ(executor_->requests.front().prompt, "Make it blue");
  EXPECT_EQ(executor_->requests.front().selectionID, ImageGenerationRequest::kSelectionID);
  const auto& handed = executor_->handedAuthorizations.front();
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[0].path, second);
  EXPECT_EQ(handed[0].byteCount, 2);
  EXPECT_EQ(handed[1].path, first);
  EXPECT_EQ(handed[2], handed[0]);
}

TEST_F(ImageGenerationDynamicToolDispatcherTest, EveryEndingIsAnsweredAsItsOwnObject) {
  const VadedJSONValue evidence = VadedJSONObject{{"status", "responseAvailable"}, {"responseFilePath", "/e/response.body"}};
  ImageGenerationResult counted{.model = "m", .mimeType = "image/png", .fileURL = "/g/imagegen-b.png",
                                .usage = ImageGenerationUsage{1, 2, 3, 4, 5, 6, 7}, .referenceProcessing = {}};
  const std::vector<std::tuple<ImageGenerationExecution, VadedJSONValue, bool>> cases = {
      {ImageGenerationOutcome{ImageGenerationResponseEvidence{evidence}}, evidence, true},
      {ImageGenerationOutcome{ImageGenerationCancellation{true}},
       VadedJSONObject{{"status", "cancelled"},
                       {"requestMayHaveBeenSent", true},
                       {"resultUnknown", true},
                       {"nextSteps", "The request may have reached the service. Do not automatically resend it."}},
       true},
      {ImageGenerationOutcome{ImageGenerationCancellation{false}},
       VadedJSONObject{{"status", "cancelled"},
                       {"requestMayHaveBeenSent", false},
                       {"resultUnknown", false},
                       {"nextSteps", "Preparation stopped before sending the request."}},
       true},
      {ImageGenerationOutcome{counted},
       VadedJSONObject{{"requestSent", true}, {"model", "m"}, {"mimeType", "image/png"}, {"path", "/g/imagegen-b.png"},
                       {"referenceProcessing", VadedJSONArray{}},
                       {"usage", VadedJSONObject{{"inputTokens", 1}, {"imageInputTokens", 2}, {"cachedInputTokens", 3},
                                                 {"cacheWriteInputTokens", 4}, {"outputTokens", 5},
                                                 {"reasoningOutputTokens", 6}, {"totalTokens", 7}}}},
       true},
      {std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::credentialUnavailable)),
       VadedJSONObject{{"error", "credentialUnavailable"}, {"requestSent", false}}, false},
      {std::unexpected(ImageGenerationFailure::landingFailed("No space left on device")),
       ImageGenerationFailure::landingFailed("No space left on device").modelFacingResponse(), false},
  };
  for (const auto& [ending, expected, succeeded] : cases) {
    executor_->ending = ending;
    const auto [answer, success] = answerOf(R"({"prompt": "a bird"})");
    EXPECT_EQ(answer, expected) << foundation::writeJson(expected).value();
    EXPECT_EQ(success, succeeded) << foundation::writeJson(expected).value();
  }
}

}  // namespace
}  // namespace wayfern
