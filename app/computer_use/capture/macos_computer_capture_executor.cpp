#include "app/computer_use/capture/macos_computer_capture_executor.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/capture/capture_pixel_budget.hpp"
#include "app/computer_use/capture_request/macos_computer_capture_request.hpp"
#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/text_recognition/recognize_text.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/crypto/sha256.hpp"

namespace wayfern {

namespace {

using Case = ComputerCaptureFailure::Case;

std::unexpected<ComputerCaptureFailure> captureFailure(Case kind, std::uint32_t windowID = 0, std::int64_t amount = 0) {
  return std::unexpected(ComputerCaptureFailure::of(kind, windowID, amount));
}

ComputerCaptureFailure snapshotFailure(MacOSComputerExactWindowRecordFailure failure, std::uint32_t windowID) {
  switch (failure) {
    case MacOSComputerExactWindowRecordFailure::queryUnavailable:
    case MacOSComputerExactWindowRecordFailure::windowUnavailable:
      return ComputerCaptureFailure::of(Case::windowUnavailable, windowID);
    case MacOSComputerExactWindowRecordFailure::recordInvalid:
      return ComputerCaptureFailure::of(Case::windowRecordInvalid, 0, 0);
    case MacOSComputerExactWindowRecordFailure::windowOwnerInvalid:
      return ComputerCaptureFailure::of(Case::windowOwnerInvalid, windowID);
    case MacOSComputerExactWindowRecordFailure::windowBoundsInvalid:
      break;
  }
  return ComputerCaptureFailure::of(Case::captureGeometryUnavailable, windowID);
}

MacOSComputerRelatedWindowListRecord listRecordOf(const MacOSComputerExactWindowRecord& record) {
  return {record.windowID, record.processID, record.layer, record.bounds, record.isOnScreen};
}

boost::asio::awaitable<bool> callerCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

std::chrono::milliseconds platformAnswerTime() {
  return std::chrono::milliseconds(MacOSComputerCaptureExecutor::kPlatformAnswerMilliseconds);
}

}  // namespace

MacOSComputerCaptureExecutor::MacOSComputerCaptureExecutor(MacOSComputerCaptureExecutorParts parts) : parts_(std::move(parts)) {}

boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> MacOSComputerCaptureExecutor::capture(
    std::uint32_t windowID, bool recognizeText, bool lossless) {
  const auto binding = co_await currentProgramWindowBinding.current();
  auto preflight = parts_.blocking.run([&access = parts_.access] { return access.preflight(); });
  if (!co_await std::move(preflight)) co_return captureFailure(Case::screenCapturePermissionDenied);
  if (co_await callerCancelled()) co_return captureFailure(Case::cancelled, windowID);

  const auto first = co_await readSnapshot(windowID);
  if (!first) co_return std::unexpected(first.error());
  // Our own windows are refused before anything else is asked of them.
  if (first->processID == parts_.ownProcessID) co_return captureFailure(Case::windowNotShareable, windowID);
  const platform::DesktopRect counted[] = {first->bounds};
  if (const auto budget = checkCapturePixelBudget(counted); !budget) co_return std::unexpected(budget.error());

  const auto shareable = co_await readShareableWindows(windowID);
  if (!shareable) co_return std::unexpected(shareable.error());
  if (co_await callerCancelled()) co_return captureFailure(Case::cancelled, windowID);
  const auto target = shareable->find(windowID);
  if (target == shareable->end()) co_return captureFailure(Case::windowNotShareable, windowID);

  auto captured = co_await captureWindow(*first, target->second, *shareable, binding, recognizeText, lossless);
  if (!captured) co_return std::unexpected(captured.error());

  const auto second = co_await readSnapshot(windowID);
  if (!second) co_return std::unexpected(second.error());
  if (second->windowID != first->windowID || second->processID != first->processID ||
      second->bounds.width != first->bounds.width || second->bounds.height != first->bounds.height) {
    co_return captureFailure(Case::surfaceChanged, windowID);
  }
  co_return ComputerCaptureExecution{std::move(*captured), {}};
}

boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, ComputerCaptureFailure>> MacOSComputerCaptureExecutor::readSnapshot(
    std::uint32_t windowID) {
  auto reading = parts_.blocking.run([&windows = parts_.windows, windowID] { return readExactWindowRecord(windows, windowID); });
  auto record = co_await std::move(reading);
  if (!record) co_return std::unexpected(snapshotFailure(record.error(), windowID));
  co_return std::move(*record);
}

boost::asio::awaitable<std::expected<MacOSComputerCaptureExecutor::ShareableWindowMap, ComputerCaptureFailure>>
MacOSComputerCaptureExecutor::readShareableWindows(std::uint32_t windowID) {
  using ContentRequest = MacOSComputerCaptureRequest<std::vector<platform::ShareableWindow>>;
  const auto request = ContentRequest::create(parts_.clock);
  // The answer holds the request until it has been given.
  parts_.shareableContent.query([request](platform::ShareableContentAnswer answer) {
    if (answer) {
      request->resolve(ContentRequest::Outcome(std::in_place, std::move(*answer)));
    } else {
      request->resolve(captureFailure(Case::shareableContentUnavailable));
    }
  });
  auto content = co_await request->wait(parts_.clock.continuousNow() + platformAnswerTime(), windowID, kPlatformAnswerMilliseconds,
                                        captureFailure(Case::cancelled, windowID));
  if (!content) co_return std::unexpected(content.error());
  ShareableWindowMap windows;
  for (auto& window : *content) {
    if (window.ownerProcessID == parts_.ownProcessID) continue;  // never shareable
    const auto id = window.windowID;
    if (!windows.emplace(id, std::move(window)).second) co_return captureFailure(Case::shareableContentUnavailable);
  }
  co_return windows;
}

boost::asio::awaitable<std::expected<MacOSComputerCaptureExecutor::PlannedCapture, ComputerCaptureFailure>>
MacOSComputerCaptureExecutor::planCapture(const MacOSComputerExactWindowRecord& record, const platform::ShareableWindow& shareable) {
  auto planning = parts_.blocking.run([&readFacts = parts_.readFacts, &windows = parts_.windows, record,
                                       shareable]() -> std::expected<PlannedCapture, ComputerCaptureFailure> {
    const MacOSComputerRelatedWindowListRecord records[] = {listRecordOf(record)};
    const auto facts = readFacts(records);
    const auto found = facts.find(record.windowID);
    const auto windowFacts = found == facts.end() ? std::nullopt : std::optional(found->second);
    auto kind = windowFacts ? windowFacts->kind : std::nullopt;
    if (!kind) kind = relatedWindowKindForLevel(record.layer);
    auto plan = macOSComputerCapturePlan(record, windowFacts, shareable,
                                         [&windows](std::uint32_t root) { return readExactWindowRecord(windows, root); });
    if (!plan) return std::unexpected(plan.error());
    return PlannedCapture{*plan, kind.value_or(ComputerRelatedWindowKind::unknown)};
  });
  co_return co_await std::move(planning);
}

boost::asio::awaitable<std::expected<platform::WindowPixels, ComputerCaptureFailure>> MacOSComputerCaptureExecutor::takeScreenshot(
    platform::WindowScreenshotRequest screenshot, std::uint32_t targetWindowID) {
  using ImageRequest = MacOSComputerCaptureRequest<platform::WindowPixels>;
  const auto request = ImageRequest::create(parts_.clock);
  parts_.screenshotter.capture(std::move(screenshot), request->completion(targetWindowID));
  co_return co_await request->wait(parts_.clock.continuousNow() + platformAnswerTime(), targetWindowID, kPlatformAnswerMilliseconds,
                                   captureFailure(Case::cancelled, targetWindowID));
}

boost::asio::awaitable<std::expected<ComputerCapturedWindow, ComputerCaptureFailure>> MacOSComputerCaptureExecutor::captureWindow(
    const MacOSComputerExactWindowRecord& record, const platform::ShareableWindow& shareable, const ShareableWindowMap& windows,
    const std::optional<MacOSComputerProgramWindowBinding>& binding, bool recognizeText, bool lossless) {
  const auto windowID = record.windowID;
  auto ownerAllowed = parts_.blocking.run([&readIdentity = parts_.readIdentity, binding, windowID, owner = record.processID] {
    return programWindowBindingAllowsOwner(binding, windowID, owner, readIdentity);
  });
  if (!co_await std::move(ownerAllowed) || shareable.ownerProcessID != record.processID) {
    co_return captureFailure(Case::surfaceChanged, windowID);
  }
  const auto planned = co_await planCapture(record, shareable);
  if (!planned) co_return std::unexpected(planned.error());
  const auto& plan = planned->plan;
  if (!plan.capturesItself) {
    const auto root = windows.find(plan.captureWindowID);
    if (root == windows.end() || root->second.ownerProcessID != record.processID || root->second.frame != plan.rootBounds) {
      co_return captureFailure(Case::captureGeometryUnavailable, windowID);
    }
  }
  if (co_await callerCancelled()) co_return captureFailure(Case::cancelled, windowID);

  const auto width = capturePixelSide(record.bounds.width);
  const auto height = capturePixelSide(record.bounds.height);
  if (!width || !height || *width > UINT32_MAX || *height > UINT32_MAX) co_return captureFailure(Case::captureGeometryUnavailable, windowID);
  platform::WindowScreenshotRequest screenshot{plan.captureWindowID, plan.rootBounds, static_cast<std::uint32_t>(*width),
                                               static_cast<std::uint32_t>(*height), std::nullopt};
  if (!plan.capturesItself) screenshot.sourceRect = plan.sourceRect;
  auto pixels = co_await takeScreenshot(screenshot, windowID);
  if (!pixels) co_return std::unexpected(pixels.error());

  if (!plan.capturesItself) {
    const auto again = co_await readSnapshot(windowID);
    if (!again) co_return std::unexpected(again.error());
    if (again->processID != record.processID || again->bounds != record.bounds) co_return captureFailure(Case::surfaceChanged, windowID);
    const auto replanned = co_await planCapture(*again, shareable);
    if (!replanned) co_return std::unexpected(replanned.error());
    if (replanned->plan.capturesItself || replanned->plan.captureWindowID != plan.captureWindowID ||
        replanned->plan.rootBounds != plan.rootBounds || replanned->plan.sourceRect != plan.sourceRect) {
      co_return captureFailure(Case::surfaceChanged, windowID);
    }
  }

  const CapturedImage image{pixels->width, pixels->height, pixels->bytesPerRow, CapturedImagePixelLayout::bgrx, std::move(pixels->bytes)};
  const auto format = lossless || recognizeText ? ComputerCaptureImageFormat::png : ComputerCaptureImageFormat::jpeg;
  auto encoding = parts_.blocking.run([&image, windowID, format] { return encodeCapturedImage(image, windowID, format); });
  auto encoded = co_await std::move(encoding);
  if (!encoded) co_return std::unexpected(encoded.error());

  ComputerCaptureOCROutcome ocr;
  if (recognizeText) {
    auto lines = co_await wayfern::recognizeText(parts_.recognizer, parts_.blocking, image, kWindowCaptureMinimumTextHeight);
    if (lines) {
      ocr.texts = std::move(*lines);
    } else {
      ocr.failed = true;
    }
  }
  auto digest = foundation::sha256Hex(std::span<const std::uint8_t>(*encoded));
  co_return ComputerCapturedWindow{windowID,
                                   record.processID,
                                   {record.bounds.x, record.bounds.y, record.bounds.width, record.bounds.height},
                                   planned->kind,
                                   ComputerWindowRelationship::target,
                                   std::move(*encoded),
                                   std::move(digest),
                                   std::move(ocr),
                                   format};
}

}  // namespace wayfern
