#include "platform/desktop/simulated/simulated_window_capture.hpp"

#include <cmath>
#include <utility>

#include "platform/desktop/window_list_shareable_content.hpp"

namespace platform {

void SimulatedShareableContent::setAnswering(SimulatedCaptureAnswering answering) {
  std::lock_guard lock(mutex_);
  answering_ = answering;
}

void SimulatedShareableContent::replaceNextAnswer(ShareableContentAnswer answer) {
  std::lock_guard lock(mutex_);
  replacement_ = std::move(answer);
}

std::size_t SimulatedShareableContent::queryCount() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

ShareableContentAnswer SimulatedShareableContent::answer() {
  {
    std::lock_guard lock(mutex_);
    if (replacement_) {
      auto answer = std::move(*replacement_);
      replacement_.reset();
      return answer;
    }
  }
  return shareableWindowsOfList(desktop_.copyWindowListDescriptions(false));
}

void SimulatedShareableContent::query(std::function<void(ShareableContentAnswer)> completion) {
  {
    std::lock_guard lock(mutex_);
    ++queries_;
    if (answering_ == SimulatedCaptureAnswering::held) {
      held_.push_back(std::move(completion));
      return;
    }
  }
  completion(answer());
}

void SimulatedShareableContent::answerHeld() {
  std::vector<std::function<void(ShareableContentAnswer)>> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  for (auto& completion : held) completion(answer());
}

void SimulatedWindowScreenshotter::setAnswering(SimulatedCaptureAnswering answering) {
  std::lock_guard lock(mutex_);
  answering_ = answering;
}

void SimulatedWindowScreenshotter::failNextCapture() {
  std::lock_guard lock(mutex_);
  failNext_ = true;
}

void SimulatedWindowScreenshotter::setBeforeAnswer(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  beforeAnswer_ = std::move(action);
}

std::vector<WindowScreenshotRequest> SimulatedWindowScreenshotter::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<WindowPixels> SimulatedWindowScreenshotter::imageFor(const WindowScreenshotRequest& request) {
  std::function<void()> before;
  {
    std::lock_guard lock(mutex_);
    before = beforeAnswer_;
    if (failNext_) {
      failNext_ = false;
      return std::nullopt;
    }
  }
  if (before) before();
  const auto window = desktop_.window(request.windowID);
  if (!window || window->minimized || request.outputWidth == 0 || request.outputHeight == 0) return std::nullopt;
  const auto originX = request.sourceRect ? static_cast<std::uint32_t>(std::lround(request.sourceRect->x)) : 0u;
  const auto originY = request.sourceRect ? static_cast<std::uint32_t>(std::lround(request.sourceRect->y)) : 0u;
  WindowPixels pixels{request.outputWidth, request.outputHeight, std::size_t{request.outputWidth} * 4, {}};
  pixels.bytes.resize(pixels.bytesPerRow * request.outputHeight);
  for (std::uint32_t y = 0; y < request.outputHeight; ++y) {
    for (std::uint32_t x = 0; x < request.outputWidth; ++x) {
      auto* pixel = pixels.bytes.data() + y * pixels.bytesPerRow + std::size_t{x} * 4;
      pixel[0] = static_cast<std::uint8_t>(request.windowID & 0xFF);
      pixel[1] = static_cast<std::uint8_t>((originX + x) & 0xFF);
      pixel[2] = static_cast<std::uint8_t>((originY + y) & 0xFF);
      pixel[3] = 0xFF;
    }
  }
  return pixels;
}

void SimulatedWindowScreenshotter::capture(WindowScreenshotRequest request,
                                           std::function<void(std::optional<WindowPixels>)> completion) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answering_ == SimulatedCaptureAnswering::held) {
      held_.emplace_back(request, std::move(completion));
      return;
    }
  }
  completion(imageFor(request));
}

void SimulatedWindowScreenshotter::answerHeld() {
  decltype(held_) held;
  {
    std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  for (auto& [request, completion] : held) completion(imageFor(request));
}

}  // namespace platform
