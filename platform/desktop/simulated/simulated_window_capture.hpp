#pragma once
// The window capture facilities of the simulated desktop: capture access with a settable answer, the
// shareable windows of the desktop's list and window images drawn from a pattern, each able to answer at
// once, hold its answer until the test releases it (a late answer) or never answer, and to fail.
//
// The image of window W has at window-local pixel (x, y) blue = W mod 256, green = x mod 256 and
// red = y mod 256, so a crop shows where it was taken from.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop/screen_capture_access.hpp"
#include "platform/desktop/shareable_content.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/window_screenshotter.hpp"

namespace platform {

class SimulatedScreenCaptureAccess final : public ScreenCaptureAccess {
 public:
  void setAllowed(bool allowed) { allowed_ = allowed; }
  bool preflight() override { return allowed_; }

 private:
  std::atomic<bool> allowed_ = true;
};

// How a simulated capture facility answers its next calls.
enum class SimulatedCaptureAnswering { immediately, held };

class SimulatedShareableContent final : public ShareableContent {
 public:
  explicit SimulatedShareableContent(SimulatedDesktop& desktop) : desktop_(desktop) {}
  void setAnswering(SimulatedCaptureAnswering answering);
  // The next answer given in place of the desktop's list (a duplicate window, an error).
  void replaceNextAnswer(ShareableContentAnswer answer);
  // Gives the held queries their answers now, from the calling thread.
  void answerHeld();
  std::size_t queryCount() const;

  void query(std::function<void(ShareableContentAnswer)> completion) override;

 private:
  ShareableContentAnswer answer();

  SimulatedDesktop& desktop_;
  mutable std::mutex mutex_;
  SimulatedCaptureAnswering answering_ = SimulatedCaptureAnswering::immediately;
  std::optional<ShareableContentAnswer> replacement_;
  std::vector<std::function<void(ShareableContentAnswer)>> held_;
  std::size_t queries_ = 0;
};

class SimulatedWindowScreenshotter final : public WindowScreenshotter {
 public:
  explicit SimulatedWindowScreenshotter(SimulatedDesktop& desktop) : desktop_(desktop) {}
  void setAnswering(SimulatedCaptureAnswering answering);
  // The next capture gives no image.
  void failNextCapture();
  // Runs before each answer is made (to move or resize a window between the reads, say).
  void setBeforeAnswer(std::function<void()> action);
  // Gives the held captures their answers now, from the calling thread.
  void answerHeld();
  std::vector<WindowScreenshotRequest> requests() const;

  void capture(WindowScreenshotRequest request, std::function<void(std::optional<WindowPixels>)> completion) override;

 private:
  std::optional<WindowPixels> imageFor(const WindowScreenshotRequest& request);

  SimulatedDesktop& desktop_;
  mutable std::mutex mutex_;
  SimulatedCaptureAnswering answering_ = SimulatedCaptureAnswering::immediately;
  bool failNext_ = false;
  std::function<void()> beforeAnswer_;
  std::vector<WindowScreenshotRequest> requests_;
  std::vector<std::pair<WindowScreenshotRequest, std::function<void(std::optional<WindowPixels>)>>> held_;
};

}  // namespace platform
