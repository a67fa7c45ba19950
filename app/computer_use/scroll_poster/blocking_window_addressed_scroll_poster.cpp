#include "app/computer_use/scroll_poster/blocking_window_addressed_scroll_poster.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <optional>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace wayfern {

namespace {

using Posting = boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>;

// The batch's own delays are the only waits; the server calls bound themselves.
std::expected<void, ComputerScrollWindowRoutingFailure> postedToItsEnd(Posting posting, const std::stop_token& cancellation) {
  boost::asio::io_context io;
  boost::asio::cancellation_signal cancel;
  std::optional<std::expected<void, ComputerScrollWindowRoutingFailure>> outcome;
  boost::asio::co_spawn(io, foundation::endingWithoutCancellationCheck(std::move(posting)),
                        boost::asio::bind_cancellation_slot(
                            cancel.slot(), [&outcome](const std::exception_ptr& escaped, auto posted) {
                              if (escaped) std::rethrow_exception(escaped);
                              outcome = std::move(posted);
                            }));
  const std::stop_callback stopping(cancellation, [&io, &cancel] {
    boost::asio::post(io, [&cancel] { cancel.emit(boost::asio::cancellation_type::terminal); });
  });
  io.run();
  if (!outcome) return std::unexpected(ComputerScrollWindowRoutingFailure::inputCancelledAfter(false));
  return std::move(*outcome);
}

// The posting, started no earlier than `earliest` on the continuous clock.
Posting startingAt(foundation::Clock& clock, foundation::ContinuousClock::time_point earliest, Posting posting) {
  if (clock.continuousNow() < earliest) co_await clock.sleepUntilContinuous(earliest);
  co_return co_await std::move(posting);
}

}  // namespace

std::expected<void, ComputerScrollWindowRoutingFailure> MacOSComputerBlockingWindowAddressedScrollPoster::post(
    std::vector<MacOSComputerWindowAddressedEvent> batch, const std::stop_token& cancellation) const {
  const std::lock_guard lock(scrolling_);
  const MacOSComputerWindowAddressedScrollPoster poster(clock_, framework_);
  const auto earliest = lastScrollEnded_ ? *lastScrollEnded_ + kScrollSpacing : clock_.continuousNow();
  auto posted = postedToItsEnd(startingAt(clock_, earliest, poster.post(std::move(batch))), cancellation);
  lastScrollEnded_ = clock_.continuousNow();
  return posted;
}

bool MacOSComputerBlockingWindowAddressedScrollPoster::takesButtons(const MacOSComputerWindowAddressedEventRoute& route) const {
  return MacOSComputerWindowAddressedScrollPoster(clock_, framework_).takesEventsAt(route);
}

std::expected<void, ComputerScrollWindowRoutingFailure> MacOSComputerBlockingWindowAddressedScrollPoster::postButtons(
    std::vector<MacOSComputerWindowAddressedEvent> batch, const std::stop_token& cancellation) const {
  const MacOSComputerWindowAddressedScrollPoster poster(clock_, framework_);
  return postedToItsEnd(poster.postButtons(std::move(batch)), cancellation);
}

}  // namespace wayfern
