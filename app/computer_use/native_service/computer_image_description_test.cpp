#include "app/computer_use/native_service/computer_image_description.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

constexpr std::int32_t kOwnProcess = 4400;
constexpr std::int32_t kOtherProcess = 4500;

std::vector<std::uint8_t> pngOfSize(std::uint32_t width, std::uint32_t height) {
  return *encodeCapturedImage(testing::patternedImage(width, height, CapturedImagePixelLayout::bgrx), 1,
                              ComputerCaptureImageFormat::png);
}

// A PNG file that announces a size without holding its pixels: signature, header, an empty data chunk.
std::vector<std::uint8_t> pngHeaderOfSize(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](std::string_view type, std::vector<std::uint8_t> data) {
    const auto put32 = [&](std::uint32_t value) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), typed.begin(), typed.end());
    put32(static_cast<std::uint32_t>(::crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  std::vector<std::uint8_t> header;
  for (const auto value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {});
  chunk("IEND", {});
  return bytes;
}

ComputerCapturedWindow describedWindow(std::uint32_t windowID, ComputerWindowRelationship relationship) {
  ComputerCapturedWindow window;
  window.windowID = windowID;
  window.processID = kOtherProcess;
  window.bounds = {0, 0, 8, 6};
  window.relationship = relationship;
  window.pngData = pngOfSize(8, 6);
  return window;
}

// The capture as the capture executor answers it: a target, maybe with related windows, or a failure.
class ScriptedWindowCapture final : public ComputerCaptureExecuting {
 public:
  boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> capture(
      std::uint32_t windowID, bool recognizeText, bool lossless) override {
    calls.push_back(windowID);
    EXPECT_TRUE(recognizeText);
    EXPECT_FALSE(lossless);
    if (const auto failure = failures.find(windowID); failure != failures.end()) co_return std::unexpected(failure->second);
    ComputerCaptureExecution execution;
    execution.target = describedWindow(windowID, ComputerWindowRelationship::target);
    for (const auto related : relatedWindows[windowID]) {
      execution.relatedWindows.push_back(describedWindow(related, ComputerWindowRelationship::related));
    }
    co_return execution;
  }
  std::vector<std::uint32_t> calls;
  std::map<std::uint32_t, ComputerCaptureFailure> failures;
  std::map<std::uint32_t, std::vector<std::uint32_t>> relatedWindows;
};

class ScriptedVision final : public ComputerImageDescriptionExecuting, public ComputerViewImageComputerUseExecuting {
 public:
  boost::asio::awaitable<std::expected<ComputerDescribeExecutionResult, ComputerDescribeFailure>> describe(
      std::string visionService, std::string prompt, std::vector<std::vector<std::uint8_t>> images) override {
    described.push_back({std::move(visionService), std::move(prompt), images.size()});
    co_return ComputerDescribeExecutionResult{"A window with a button.", std::nullopt, std::string("vision-model")};
  }
  boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> runVisualStep(
      ComputerVisualStepExecutionScope scope, std::string, std::string prompt, std::optional<std::string>,
      std::vector<ComputerVisualStepExecutionResult>, ComputerViewImageComputerUseTarget target,
      std::vector<ComputerViewImageReferenceImage> referenceImages) override {
    steps.push_back({std::move(scope), std::move(prompt), std::move(target), std::move(referenceImages)});
    co_return step;
  }
  boost::asio::awaitable<void> releaseScope(ComputerVisualStepExecutionScope scope) override {
    released.push_back(std::move(scope));
    co_return;
  }
  boost::asio::awaitable<void> shutDown() override {
    ++shutDowns;
    co_return;
  }

  struct Description {
    std::string visionService;
    std::string prompt;
    std::size_t imageCount = 0;
  };
  struct Step {
    ComputerVisualStepExecutionScope scope;
    std::string prompt;
    ComputerViewImageComputerUseTarget target;
    std::vector<ComputerViewImageReferenceImage> references;
  };
  std::vector<Description> described;
  std::vector<Step> steps;
  std::vector<ComputerVisualStepExecutionScope> released;
  int shutDowns = 0;
  ComputerVisualStepProviderResult step{std::string("interaction-1"), "Nothing to do.", {}, std::nullopt, std::nullopt};
};

class DeclinedCapturePrompt final : public ScreenCapturePermissionPrompting {
 public:
  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(ScreenCapturePermissionPromptScope) override {
    ++prompts;
    co_return ScreenCapturePermissionPromptOutcome::declined;
  }
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope) override { co_return; }
  boost::asio::awaitable<void> cancelAllPrompts() override { co_return; }
  int prompts = 0;
};

foundation::Json windowImage(std::uint32_t windowID) { return foundation::JsonObject{{"windowId", windowID}}; }
foundation::Json fileImage(std::string path) { return foundation::JsonObject{{"imagePath", std::move(path)}}; }

class ImageDescription : public ::testing::Test {
 protected:
  ImageDescription() {
    ::chmod(directory.path().c_str(), 0700);
    std::filesystem::create_directory(directory.path() / "Computer");
    ::chmod((directory.path() / "Computer").c_str(), 0700);
    desktop.addWindow({.windowID = 11, .ownerProcessID = kOtherProcess, .bounds = {0, 0, 8, 6}});
    desktop.addWindow({.windowID = 12, .ownerProcessID = kOtherProcess, .bounds = {0, 0, 8, 6}});
    desktop.addWindow({.windowID = 99, .ownerProcessID = kOwnProcess, .bounds = {0, 0, 8, 6}});
  }

  ComputerNativeCallAnswer describeImages(foundation::JsonArray images, std::optional<std::string> prompt = std::nullopt,
                                          std::optional<foundation::Json> computerUse = std::nullopt,
                                          std::optional<std::string> visionService = std::string("vision"),
                                          ScreenCapturePermissionPrompting* prompter = nullptr, bool withVision = true) {
    foundation::JsonObject arguments{{"images", foundation::Json(std::move(images))}};
    if (prompt) arguments.emplace("prompt", *prompt);
    if (computerUse) arguments.emplace("computerUse", *computerUse);
    const ComputerScreenCapturePermissionRequest permission(prompter);
    const ComputerImageDescription description({desktop, kOwnProcess, capture, writer, withVision ? &vision : nullptr,
                                                withVision ? &vision : nullptr, permission, blocking});
    auto call = description.describeImages(foundation::Json(std::move(arguments)), scope, std::move(visionService));
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(call));
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      io.restart();
      io.poll();
    }
    return answer.get();
  }

  std::string writeImageFile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    const auto path = directory.path() / name;
    EXPECT_TRUE(foundation::writeFileAtomically(path, bytes).has_value());
    return path.string();
  }

  static std::string text(const foundation::Json& value) { return *foundation::writeJson(value); }

  foundation::testing::TemporaryDirectory directory;
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{1};
  platform::SimulatedDesktop desktop;
  ComputerArtifactFolderDiskBudget budget{directory.path() / "Computer"};
  ComputerCaptureArtifactWriter writer{clock, blocking, budget, directory.path() / "Computer" / "Captures"};
  ScriptedWindowCapture capture;
  ScriptedVision vision;
  ComputerToolCallScope scope = ComputerToolCallScope::runtime(
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000112")},
      *ThreadID::initValidatingAppServerValue("thread-1"), *AgentTurnID::initValidatingAppServerValue("turn-1"));
};

TEST_F(ImageDescription, RefusesTheApplicationsOwnWindowsAndAMissingVisionServiceBeforeCapturing) {
  const auto own = describeImages({windowImage(11), windowImage(99)});
  EXPECT_FALSE(own.success);
  EXPECT_EQ(*own.value.findString("error"), "selfApplicationUnsupported");
  EXPECT_EQ(*own.value.find("windowId"), foundation::Json(99));
  const auto noService = describeImages({windowImage(11)}, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(text(noService.value), text(ComputerDescribeFailure{ComputerDescribeFailure::Case::visionServiceUnavailable, 0, std::nullopt}.jsonValue()));
  EXPECT_TRUE(capture.calls.empty());
  const auto undecodable = describeImages({});
  EXPECT_FALSE(undecodable.success);
  EXPECT_TRUE(capture.calls.empty());
}

TEST_F(ImageDescription, ImageFilesOutsideTheLimitsAreUnavailableAtTheirPosition) {
  const auto good = writeImageFile("good.png", pngOfSize(4, 4));
  const struct {
    const char* name;
    std::string path;
    bool accepted;
  } cases[] = {
      {"16384 x 1024", writeImageFile("wide.png", pngHeaderOfSize(16'384, 1'024)), true},
      {"a JPEG", writeImageFile("photo.jpg", *encodeCapturedImage(testing::patternedImage(5, 5, CapturedImagePixelLayout::rgba), 1, ComputerCaptureImageFormat::jpeg)), true},
      {"16385 x 1", writeImageFile("too-wide.png", pngHeaderOfSize(16'385, 1)), false},
      {"4097 x 4097", writeImageFile("too-many.png", pngHeaderOfSize(4'097, 4'097)), false},
      {"an empty file", writeImageFile("empty.png", {}), false},
      {"not an image", writeImageFile("text.png", {'h', 'i'}), false},
      {"a missing file", (directory.path() / "missing.png").string(), false},
  };
  std::filesystem::create_symlink(good, directory.path() / "link.png");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto answer = describeImages({fileImage(good), fileImage(test.path)});
    EXPECT_EQ(answer.success, test.accepted) << text(answer.value);
    if (!test.accepted) {
      EXPECT_EQ(text(answer.value), R"({"error":"imagePathUnavailable","sourceIndex":1})");
    }
  }
  EXPECT_EQ(text(describeImages({fileImage((directory.path() / "link.png").string())}).value),
            R"({"error":"imagePathUnavailable","sourceIndex":0})");
  // The arguments' decoding already refuses a relative path, at its position.
  EXPECT_EQ(text(describeImages({fileImage(good), fileImage("good.png")}).value),
            R"({"error":"invalidViewImage","reason":"invalidImagePath","sourceIndex":1})");
}

TEST_F(ImageDescription, DescribesWithTheObservationPromptAndKeepsTheFirstPathOfAWindow) {
  const auto file = writeImageFile("file.png", pngOfSize(4, 4));
  const auto answer = describeImages({windowImage(11), fileImage(file), windowImage(11)}, std::string("Read the title."));
  ASSERT_TRUE(answer.success) << text(answer.value);
  ASSERT_EQ(vision.described.size(), 1u);
  EXPECT_EQ(vision.described[0].visionService, "vision");
  EXPECT_EQ(vision.described[0].imageCount, 3u);
  EXPECT_EQ(vision.described[0].prompt,
            "Describe exactly what is visible across these captured desktop images in the provided order. For each image, "
            "report visible text, controls, selection, alerts, current state, and spatial relationships. Compare images "
            "when visibly supported, state uncertainty, and distinguish visible facts from inference.\n\nTask-specific "
            "request:\nRead the title.\n\nThis invocation is observation-only. Do not propose actions.");
  EXPECT_EQ(ComputerImageDescription::observationPrompt(std::nullopt),
            "Describe exactly what is visible across these captured desktop images in the provided order. For each image, "
            "report visible text, controls, selection, alerts, current state, and spatial relationships. Compare images "
            "when visibly supported, state uncertainty, and distinguish visible facts from inference.\n\nThis "
            "invocation is observation-only. Do not propose actions.");
  EXPECT_EQ(capture.calls, (std::vector<std::uint32_t>{11, 11}));
  EXPECT_EQ(writer.rememberedArtifactCount(), 2u);
  const auto& paths = *answer.value.find("imagePaths")->ifArray();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_NE(paths[0], paths[2]);  // two captures, two folders
  EXPECT_EQ(*paths[1].ifString(), file);
  EXPECT_EQ(*answer.value.findString("status"), "observed");
}

TEST_F(ImageDescription, AnActionOnAWindowCapturedTwiceNamesTheFirstCapturesImage) {
  ComputerVisualStepAction click{"call-1", "click", 11, ComputerVisualStepNativeTool::pointer, {}, "Press OK", std::nullopt};
  vision.step.actions = {ComputerViewImageAction{ComputerViewImageAction::Window{1, std::move(click)}}};
  const auto answer = describeImages({windowImage(11), windowImage(11)}, std::string("Press OK."),
                                     foundation::Json(foundation::JsonObject{{"targetSourceIndex", 1}}));
  ASSERT_TRUE(answer.success) << text(answer.value);
  EXPECT_EQ(*answer.value.findString("status"), "actionProposed");
  EXPECT_EQ(*answer.value.findString("interactionId"), "interaction-1");
  const auto& paths = *answer.value.find("imagePaths")->ifArray();
  const auto& action = (*answer.value.find("actions")->ifArray())[0];
  const auto* imagePath = action.findString("imagePath");
  ASSERT_NE(imagePath, nullptr) << text(action);
  EXPECT_EQ(*imagePath, *paths[0].ifString());
  EXPECT_NE(*imagePath, *paths[1].ifString());
}

TEST_F(ImageDescription, ACaptureFailureNamesItsImageAndLeavesEarlierArtifacts) {
  capture.failures[12] = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::windowNotShareable, 12);
  const auto answer = describeImages({windowImage(11), windowImage(12)});
  EXPECT_EQ(text(answer.value), R"({"error":"windowNotShareable","sourceIndex":1,"windowId":12})");
  EXPECT_EQ(writer.rememberedArtifactCount(), 1u);

  capture.failures[12] = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::screenCapturePermissionDenied);
  EXPECT_EQ(text(describeImages({windowImage(12)}).value), R"({"error":"screenCapturePermissionDenied","sourceIndex":0})");
  DeclinedCapturePrompt prompter;
  const auto prompted = describeImages({windowImage(12)}, std::nullopt, std::nullopt, std::string("vision"), &prompter);
  EXPECT_EQ(prompter.prompts, 1);
  EXPECT_EQ(*prompted.value.findString("description"),
            screenCapturePermissionOutcomeText(ScreenCapturePermissionPromptOutcome::declined));
}

TEST_F(ImageDescription, AVisualStepTakesTheTargetWithItsRelatedWindowsAndTheOthersAsReferences) {
  capture.relatedWindows[11] = {21, 22};
  const auto file = writeImageFile("reference.png", pngOfSize(3, 2));
  const auto computerUse = foundation::Json(foundation::JsonObject{{"targetSourceIndex", 1}});
  const auto answer = describeImages({fileImage(file), windowImage(11), windowImage(12)}, std::string("Click Save."), computerUse);
  ASSERT_TRUE(answer.success) << text(answer.value);
  ASSERT_EQ(vision.steps.size(), 1u);
  const auto& step = vision.steps[0];
  EXPECT_EQ(step.prompt, "Click Save.");
  EXPECT_EQ(step.scope.runtime->turnID, scope.runtimeTurn()->turnID);
  const auto& windows = std::get<ComputerViewImageComputerUseTarget::Windows>(step.target.target);
  EXPECT_EQ(windows.sourceIndex, 1);
  ASSERT_EQ(windows.windows.size(), 3u);
  EXPECT_EQ(windows.windows[1].windowID, 21u);
  ASSERT_EQ(step.references.size(), 2u);
  EXPECT_EQ(step.references[0].sourceIndex, 0);
  EXPECT_EQ(step.references[1].sourceIndex, 2);
  // No action proposed: no further action, and no interaction id although the step gave one.
  EXPECT_EQ(*answer.value.findString("status"), "noFurtherAction");
  EXPECT_EQ(answer.value.find("interactionId"), nullptr);

  const auto imageTarget = describeImages({fileImage(file)}, std::string("Look."), foundation::Json(foundation::JsonObject{{"targetSourceIndex", 0}}));
  ASSERT_TRUE(imageTarget.success);
  const auto& image = std::get<ComputerViewImageComputerUseTarget::Image>(vision.steps[1].target.target);
  EXPECT_EQ(image.imagePath, file);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
}

TEST_F(ImageDescription, AVisualStepWithoutItsExecutorIsUnavailableWithoutImagePaths) {
  const auto answer = describeImages({windowImage(11)}, std::string("Click."), foundation::Json(foundation::JsonObject{{"targetSourceIndex", 0}}),
                                     std::string("vision"), nullptr, /*withVision=*/false);
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(*answer.value.findString("error"), "visionServiceUnavailable");
  EXPECT_EQ(answer.value.find("imagePaths"), nullptr);
  const auto outOfRange = describeImages({windowImage(11)}, std::string("Click."), foundation::Json(foundation::JsonObject{{"targetSourceIndex", 1}}));
  EXPECT_FALSE(outOfRange.success);
  EXPECT_EQ(outOfRange.value.find("imagePaths"), nullptr);
}

}  // namespace
}  // namespace wayfern
