#pragma once
// The window-addressed scroll poster as the pointer layer's background scroll and button routes: the
// pointer executor delivers on a blocking thread, so each batch is posted to its end on an io_context
// of that thread, and a stop request cancels it between events (the answer then says whether one went
// out). A scroll batch starts `kScrollSpacing` after the previous one ended at the earliest, across
// requests and the executors that share this route, so that the target tells two scrolls apart.
#include <chrono>
#include <mutex>
#include <optional>

#include "app/computer_use/scroll_poster/window_addressed_scroll_poster.hpp"
#include "app/computer_use/pointer_input/pointer_background_button_posting.hpp"
#include "app/computer_use/pointer_input/pointer_background_scroll_posting.hpp"

namespace wayfern {

class MacOSComputerBlockingWindowAddressedScrollPoster final : public MacOSComputerBackgroundScrollPosting,
                                                               public MacOSComputerBackgroundButtonPosting {
 public:
  static constexpr std::chrono::milliseconds kScrollSpacing{10};

  // `framework` is null when opening it failed: every batch then fails `frameworkUnavailable`. The
  // batch's delays are slept on `clock`, which outlives this.
  MacOSComputerBlockingWindowAddressedScrollPoster(foundation::Clock& clock, std::shared_ptr<WindowAddressedEventFramework> framework)
      : clock_(clock), framework_(std::move(framework)) {}

  std::expected<void, ComputerScrollWindowRoutingFailure> post(std::vector<MacOSComputerWindowAddressedEvent> batch,
                                                               const std::stop_token& cancellation) const override;
  bool takesButtons(const MacOSComputerWindowAddressedEventRoute& route) const override;
  std::expected<void, ComputerScrollWindowRoutingFailure> postButtons(std::vector<MacOSComputerWindowAddressedEvent> batch,
                                                                      const std::stop_token& cancellation) const override;

 private:
  foundation::Clock& clock_;
  std::shared_ptr<WindowAddressedEventFramework> framework_;
  // One scroll batch at a time, so that each is spaced from the end of the one before.
  mutable std::mutex scrolling_;
  mutable std::optional<foundation::ContinuousClock::time_point> lastScrollEnded_;
};

}  // namespace wayfern
