#pragma once
// The simulated window of paged lists (77 of process 4242 at (100, 200), 800 × 600) observed through the
// desktop sources: the capture executor over the simulated window images, a scripted recogniser, the
// visible tree reader and the scroll target resolver, all on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "app/computer_use/capture/macos_computer_capture_executor.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_call_driver.hpp"
#include "app/computer_use/scan_scroll/observation/desktop_scan_scroll_observation_sources.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"
#include "app/computer_use/search/testing/simulated_search_window.hpp"
#include "platform/desktop/simulated/simulated_window_capture.hpp"
#include "platform/text_recognition/scripted_text_recognizer.hpp"

namespace wayfern {

class ScanScrollObservationFixture : public testing::SimulatedSearchWindow {
 protected:

  static ComputerScanScrollRequest pointerRequest(std::string source, ComputerWindowLocalBounds region = {40, 60, 400, 300}) {
    ComputerScanScrollRequest request;
    request.windowID = kWindow;
    request.source = std::move(source);
    request.region = ComputerScanScrollPointerRegion{region, {region.x + 1, region.y + 1}, ComputerPointerDelivery::backgroundOnly};
    return request;
  }
  // A static text at window-local (x, y).
  Element text(const std::string& value, double x, double y, double width = 200, double height = 20) {
    auto result = element("AXStaticText");
    accessibility.setAttribute(result, "AXValue", Value::string(value));
    place(result, {kWindowFrame.x + x, kWindowFrame.y + y, width, height});
    return result;
  }

  // Runs `operation` on the test's context, bound to `metrics` when given, until it ends (`runLimit` of
  // real time at most, then cancelled and ended). Once nothing else runs, virtual time moves on by 10 ms
  // while a pause is due within 100 ms.
  template <class T>
  T run(boost::asio::awaitable<T> operation, std::shared_ptr<MacOSComputerScanScrollMetrics> metrics = nullptr,
        boost::asio::cancellation_slot cancellation = {}) {
    auto bound = currentScanScrollMetrics.withValue(std::move(metrics), std::move(operation));
    runDeadline = std::chrono::steady_clock::now() + runLimit;
    const auto step = [this] {
      io.restart();
      io.run_for(std::chrono::milliseconds(2));
      if (onIdle) onIdle();
      if (clock.pendingSleeperCountDueBy(clock.now() + std::chrono::milliseconds(100)) > 0) clock.advance(std::chrono::milliseconds(10));
    };
    return testing::ScanScrollCallDriver::run(io.get_executor(), std::move(bound), step, runDeadline, cancellation);
  }
  std::shared_ptr<MacOSComputerScanScrollMetrics> scanMetrics(std::int64_t timeoutMilliseconds = 15000) {
    return std::make_shared<MacOSComputerScanScrollMetrics>(clock, timeoutMilliseconds);
  }

  platform::SimulatedScreenCaptureAccess access;
  platform::SimulatedShareableContent content{desktop};
  platform::SimulatedWindowScreenshotter screenshots{desktop};
  platform::ScriptedTextRecognizer recognizer;
  platform::ProcessInstanceIdentity ownerIdentity{kTarget, 1000, 250};
  std::function<void()> onIdle;
  std::chrono::steady_clock::duration runLimit = testing::ScanScrollCallDriver::kLimit;
  std::chrono::steady_clock::time_point runDeadline;  // of the last call `run` started
  ProcessIdentityReader readIdentity = [this](std::int32_t processID)
      -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
    if (processID != kTarget) return std::unexpected(platform::ProcessIdentityReadFailure{});
    return ownerIdentity;
  };
  MacOSComputerCaptureExecutor captureExecutor{{
      .clock = clock,
      .blocking = blocking,
      .access = access,
      .windows = desktop,
      .shareableContent = content,
      .screenshotter = screenshots,
      .recognizer = recognizer,
      .readFacts = [](std::span<const MacOSComputerRelatedWindowListRecord>) { return std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts>{}; },
      .readIdentity = [this](std::int32_t processID) { return readIdentity(processID); },
      .ownProcessID = 999,
  }};
  MacOSComputerDesktopScanScrollObservationSources sources{{
      .client = accessibility,
      .windows = desktop,
      .clock = clock,
      .blocking = blocking,
      .access = access,
      .capture = captureExecutor,
      .recognizer = recognizer,
      .readIdentity = [this](std::int32_t processID) { return readIdentity(processID); },
      .treeReader = {.windowResolver = &windowResolver, .scopedRootResolver = {}},
      .targetResolver = {.windowResolver = &windowResolver, .elementResolver = &elementResolver, .pageScrolling = &pageScrolling},
  }};
  MacOSComputerScanScrollPageObserver observer{&sources, &clock};
};

}  // namespace wayfern
