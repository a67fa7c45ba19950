#pragma once
// MacOSComputerScanScrollSettler: after a scroll the region may still move (smooth scrolling, momentum,
// loading). It samples the region cheaply, without text recognition, every 30 ms. The first two
// consecutive samples with the same pixels that show the region moved since the previous page end the
// settle at once. Otherwise samples that agree by fingerprint must have agreed for 0.18 s (and, while
// nothing shows movement, for at least 4 samples and the whole 1.2 s, so that a late answer is still seen).
// The settle ends at 1.2 s, or at the scan's deadline when that comes first. The page of the scroll is
// the last sample with its text recognised: no capture is taken again, unless the settle ran out of time
// with the region still changing, when a fresh observation is the page. A caller that recognises the page
// itself (while it scrolls on) may have the last sample back as it is. A sample on another surface
// (window, process instance, region or window size) is returned at once, for the caller to see the
// change. The scan's metrics get the pauses between samples as "settleWaitMs".
#include <cstdint>
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"

namespace wayfern {

struct MacOSComputerScanScrollSettler {
  static constexpr std::chrono::milliseconds kSettleWindow{1200};
  static constexpr std::chrono::milliseconds kSamplePause{30};
  static constexpr std::chrono::milliseconds kStabilityTime{180};
  static constexpr std::int64_t kMinimumSamples = 4;

  struct Outcome {
    enum class Case { page, unstable };
    Case kind = Case::page;
    std::optional<MacOSComputerScanScrollPage> page;  // `page`: the settled page; `unstable`: the last one
    std::int64_t samples = 0;                         // `unstable`: the samples taken
    // From the settle's start to the first sample that showed the region moved; none when none did.
    std::optional<foundation::Clock::Duration> movedAfter;
    // `page` is the last sample, its text still to be recognised (only when the caller asked for that).
    bool recognitionPending = false;

    static Outcome settled(MacOSComputerScanScrollPage page) { return {Case::page, std::move(page), 0, std::nullopt}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  // Its own observer, with a capture executor apart from the scan executor's observer.
  MacOSComputerScanScrollPageObserver observer;

  // Runs on the caller's executor. With `recognizes` false a settled last sample comes back without its
  // recognised text, for the caller to recognise (MacOSComputerScanScrollPageObserver::recognize). Cancellation before a sample or during a pause fails with
  // `inspection(cancelled)` of the request's window; an observation failure ends the settle unchanged.
  boost::asio::awaitable<std::expected<Outcome, ComputerScanScrollFailure>> settle(
      const ComputerScanScrollRequest& request, const MacOSComputerScanScrollPage& previous, foundation::Clock::TimePoint deadline,
      bool recognizes = true) const;
};

}  // namespace wayfern
