#include "app/computer_use/capture/macos_computer_capture_executor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/testing/eventually.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_window_capture.hpp"
#include "platform/text_recognition/scripted_text_recognizer.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using Case = ComputerCaptureFailure::Case;
using CaptureOutcome = std::expected<ComputerCaptureExecution, ComputerCaptureFailure>;

constexpr std::uint32_t kTarget = 4711;
constexpr std::int32_t kOwner = 321;
constexpr std::int32_t kOwnProcess = 999;

ComputerCaptureFailure failureOf(Case kind, std::uint32_t windowID = 0, std::int64_t amount = 0) {
  return ComputerCaptureFailure::of(kind, windowID, amount);
}

platform::TextObservation observation(std::string text, double minX, double minY, double width, double height, float confidence) {
  return {{{std::move(text), confidence}}, {minX, minY, width, height}};
}

class CaptureExecutorScenario : public ::testing::Test {
 public:
  CaptureExecutorScenario() {
    desktop.addWindow({.windowID = kTarget, .ownerProcessID = kOwner, .bounds = {100, 50, 1200, 800}});
  }

  std::future<CaptureOutcome> start(bool recognizeText, bool lossless, boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(io.get_executor(), executor.capture(kTarget, recognizeText, lossless), cancellation);
  }

  // Runs the context until `done` holds, bounded in real time.
  void runUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      io.restart();
      io.run_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(done()) << "the capture did not get that far";
  }

  CaptureOutcome finish(std::future<CaptureOutcome>& outcome) {
    runUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return outcome.get();
  }

  CaptureOutcome capture(bool recognizeText = false, bool lossless = false) {
    auto outcome = start(recognizeText, lossless);
    return finish(outcome);
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  foundation::BlockingExecutor blocking{2};
  platform::SimulatedScreenCaptureAccess access;
  platform::SimulatedShareableContent content{desktop};
  platform::SimulatedWindowScreenshotter screenshots{desktop};
  platform::ScriptedTextRecognizer recognizer;
  std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts> facts;
  MacOSComputerCaptureExecutor executor{{
      .clock = clock,
      .blocking = blocking,
      .access = access,
      .windows = desktop,
      .shareableContent = content,
      .screenshotter = screenshots,
      .recognizer = recognizer,
      .readFacts = [this](std::span<const MacOSComputerRelatedWindowListRecord>) { return facts; },
      .readIdentity = [](std::int32_t processID) -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
        return platform::ProcessInstanceIdentity{processID, 1, 0};
      },
      .ownProcessID = kOwnProcess,
  }};
};

TEST_F(CaptureExecutorScenario, TextRecognitionGivesAPngAtOnePixelPerPointWithItsDigestAndLinesInReadingOrder) {
  // Engine order: the lower line first, and the row's right line before its left one.
  recognizer.addAnswer(std::vector{observation("below", 0.1, 0.5, 0.2, 0.05, 0.5f), observation("right", 0.5, 0.85, 0.2, 0.05, 0.87654f),
                                   observation("left", 0.1, 0.8525, 0.2, 0.05, 0.9f)});
  const auto outcome = capture(true, false);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  const auto& window = outcome->target;
  EXPECT_EQ(window.imageFormat, ComputerCaptureImageFormat::png);
  EXPECT_EQ(window.sha256, foundation::sha256Hex(std::span<const std::uint8_t>(window.pngData)));
  EXPECT_EQ(window.sha256.size(), 64u);
  EXPECT_EQ(window.windowID, kTarget);
  EXPECT_EQ(window.processID, kOwner);
  EXPECT_EQ(window.relationship, ComputerWindowRelationship::target);
  EXPECT_TRUE(outcome->relatedWindows.empty());
  const auto decoded = testing::decodePng(window.pngData);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 1200u);
  EXPECT_EQ(decoded->height, 800u);
  // The simulated window's pattern at (x 300, y 200): red = y, green = x mod 256, blue = window mod 256.
  const auto* pixel = decoded->rgba.data() + (200 * 1200 + 300) * 4;
  EXPECT_EQ(pixel[0], 200);
  EXPECT_EQ(pixel[1], 300 % 256);
  EXPECT_EQ(pixel[2], kTarget % 256);

  ASSERT_EQ(recognizer.calls().size(), 1u);
  EXPECT_FLOAT_EQ(recognizer.calls()[0].settings.minimumTextHeight, 0.03125f);
  EXPECT_EQ(recognizer.calls()[0].width, 1200u);
  ASSERT_FALSE(window.ocr.failed);
  ASSERT_EQ(window.ocr.texts.size(), 3u);
  EXPECT_EQ(window.ocr.texts[0].text, "left");
  EXPECT_EQ(window.ocr.texts[1].text, "right");
  EXPECT_EQ(window.ocr.texts[2].text, "below");
  EXPECT_EQ(window.ocr.texts[1].confidence, 0.8765);
  EXPECT_EQ(window.ocr.texts[1].bounds, (ComputerWindowLocalBounds{600, 80, 240, 40}));

  // The same pixels give the same bytes and digest on every call.
  const auto again = capture(true, false);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->target.sha256, window.sha256);
}

TEST_F(CaptureExecutorScenario, ImageFormatFollowsTheTwoFlags) {
  struct Row {
    bool recognizeText;
    bool lossless;
    ComputerCaptureImageFormat format;
  };
  for (const auto& row : {Row{false, false, ComputerCaptureImageFormat::jpeg}, Row{false, true, ComputerCaptureImageFormat::png},
                          Row{true, true, ComputerCaptureImageFormat::png}}) {
    const auto outcome = capture(row.recognizeText, row.lossless);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
    EXPECT_EQ(outcome->target.imageFormat, row.format);
    const auto& bytes = outcome->target.pngData;
    ASSERT_GE(bytes.size(), 2u);
    if (row.format == ComputerCaptureImageFormat::jpeg) {
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(bytes[1], 0xD8);
      EXPECT_EQ(outcome->target.ocr, ComputerCaptureOCROutcome{});  // recognised, no lines
    } else {
      EXPECT_EQ(bytes[1], 'P');
    }
  }
  EXPECT_EQ(recognizer.calls().size(), 1u);
}

TEST_F(CaptureExecutorScenario, AFailedRecognitionStillCapturesTheWindow) {
  recognizer.addAnswer(std::unexpected("engine broke"));
  const auto outcome = capture(true, false);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->target.ocr.failed);
  EXPECT_TRUE(outcome->target.ocr.texts.empty());
}

TEST_F(CaptureExecutorScenario, RefusalsAreTheirTypedFailures) {
  struct Row {
    const char* name;
    std::function<void(CaptureExecutorScenario&)> arrange;
    ComputerCaptureFailure expected;
  };
  const std::vector<Row> rows{
      {"no capture access", [](auto& s) { s.access.setAllowed(false); }, failureOf(Case::screenCapturePermissionDenied)},
      {"no such window", [](auto& s) { s.desktop.closeWindow(kTarget); }, failureOf(Case::windowUnavailable, kTarget)},
      {"one of our own windows", [](auto& s) { s.desktop.setWindowOwner(kTarget, kOwnProcess); },
       failureOf(Case::windowNotShareable, kTarget)},
      {"minimised", [](auto& s) { s.desktop.setMinimized(kTarget, true); }, failureOf(Case::imageCaptureFailed, kTarget)},
      {"no image", [](auto& s) { s.screenshots.failNextCapture(); }, failureOf(Case::imageCaptureFailed, kTarget)},
      {"not among the shareable windows", [](auto& s) { s.content.replaceNextAnswer(std::vector<platform::ShareableWindow>{}); },
       failureOf(Case::windowNotShareable, kTarget)},
      {"shareable windows twice",
       [](auto& s) {
         const platform::ShareableWindow window{kTarget, {100, 50, 1200, 800}, kOwner};
         s.content.replaceNextAnswer(std::vector{window, window});
       },
       failureOf(Case::shareableContentUnavailable)},
      {"no shareable list", [](auto& s) { s.content.replaceNextAnswer(std::unexpected("server gone")); },
       failureOf(Case::shareableContentUnavailable)},
      {"shareable window of another owner",
       [](auto& s) { s.content.replaceNextAnswer(std::vector{platform::ShareableWindow{kTarget, {100, 50, 1200, 800}, 77}}); },
       failureOf(Case::surfaceChanged, kTarget)},
      {"too many pixels", [](auto& s) { s.desktop.resizeWindow(kTarget, 4096, 4097); },
       failureOf(Case::capturePixelBudgetExceeded, 0, 16781312)},
      {"resized between the reads", [](auto& s) { s.screenshots.setBeforeAnswer([&s] { s.desktop.resizeWindow(kTarget, 1201, 800); }); },
       failureOf(Case::surfaceChanged, kTarget)},
      {"a sheet without a capture root",
       [](auto& s) { s.facts[kTarget] = {ComputerRelatedWindowKind::sheet, std::nullopt, std::nullopt}; },
       failureOf(Case::captureGeometryUnavailable, kTarget)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CaptureExecutorScenario& scenario = *this;
    desktop.closeWindow(kTarget);
    desktop.addWindow({.windowID = kTarget, .ownerProcessID = kOwner, .bounds = {100, 50, 1200, 800}});
    facts.clear();
    access.setAllowed(true);
    screenshots.setBeforeAnswer({});
    row.arrange(scenario);
    const auto outcome = capture(false, false);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), row.expected) << outcome.error().code();
  }
}

TEST_F(CaptureExecutorScenario, AWindowMovedBetweenTheReadsIsStillCaptured) {
  screenshots.setBeforeAnswer([this] { desktop.moveWindow(kTarget, {400, 300}); });
  const auto outcome = capture();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  EXPECT_EQ(outcome->target.bounds, (ComputerQuartzGlobalBounds{100, 50, 1200, 800}));
}

TEST_F(CaptureExecutorScenario, FractionalSizesAreRoundedUpToWholePixels) {
  desktop.resizeWindow(kTarget, 100.5, 50.2);
  const auto outcome = capture(false, true);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  ASSERT_EQ(screenshots.requests().size(), 1u);
  EXPECT_EQ(screenshots.requests()[0], (platform::WindowScreenshotRequest{kTarget, {100, 50, 100.5, 50.2}, 101, 51, std::nullopt}));
}

TEST_F(CaptureExecutorScenario, ASheetIsCutFromItsCaptureRoot) {
  constexpr std::uint32_t kParent = 4700;
  desktop.addWindow({.windowID = kParent, .ownerProcessID = kOwner, .bounds = {100, 50, 1200, 800}});
  desktop.resizeWindow(kTarget, 400, 200);
  desktop.moveWindow(kTarget, {500, 80});
  facts[kTarget] = {ComputerRelatedWindowKind::sheet, std::nullopt, kParent};
  const auto outcome = capture(false, true);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
  EXPECT_EQ(outcome->target.kind, ComputerRelatedWindowKind::sheet);
  ASSERT_EQ(screenshots.requests().size(), 1u);
  EXPECT_EQ(screenshots.requests()[0], (platform::WindowScreenshotRequest{kParent, {100, 50, 1200, 800}, 400, 200, platform::DesktopRect{400, 30, 400, 200}}));
  const auto decoded = testing::decodePng(outcome->target.pngData);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 400u);
  EXPECT_EQ(decoded->height, 200u);
  EXPECT_EQ(decoded->rgba[2], kParent % 256);  // the parent's pixels, from the sheet's offset
  EXPECT_EQ(decoded->rgba[1], 400 % 256);
  EXPECT_EQ(decoded->rgba[0], 30);

  // Any move of a cut sheet between the reads changes the surface.
  screenshots.setBeforeAnswer([this] { desktop.moveWindow(kTarget, {501, 80}); });
  const auto moved = capture(false, true);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error(), failureOf(Case::surfaceChanged, kTarget));
}

TEST_F(CaptureExecutorScenario, AShareableListThatNeverComesFailsAfterFiveSecondsAndItsLateAnswerIsDropped) {
  content.setAnswering(platform::SimulatedCaptureAnswering::held);
  auto outcome = start(false, false);
  runUntil([&] { return content.queryCount() == 1 && clock.pendingSleeperCount() == 1; });
  clock.advance(std::chrono::milliseconds(4999));
  io.restart();
  io.run_for(std::chrono::milliseconds(20));
  EXPECT_NE(outcome.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  clock.advance(std::chrono::milliseconds(1));
  auto failed = failureOf(Case::captureDeadlineExceeded, kTarget);
  failed.milliseconds = 5000;
  const auto result = finish(outcome);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), failed);
  content.answerHeld();  // late: nobody listens any more
  io.restart();
  io.run_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(screenshots.requests().empty());
}

TEST_F(CaptureExecutorScenario, CancellingWhileTheImageIsAwaitedEndsAtOnceAndDropsTheLateImage) {
  screenshots.setAnswering(platform::SimulatedCaptureAnswering::held);
  boost::asio::cancellation_signal cancel;
  auto outcome = start(false, false, cancel.slot());
  runUntil([&] { return screenshots.requests().size() == 1 && clock.pendingSleeperCount() == 1; });
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto result = finish(outcome);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), failureOf(Case::cancelled, kTarget));
  screenshots.answerHeld();
  io.restart();
  io.run_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

}  // namespace
}  // namespace wayfern
