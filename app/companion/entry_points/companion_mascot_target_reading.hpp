#pragma once
// Where the mascot toggle reads the window the mascot stands on: the mascot presentation coordinator's
// companion activation source, read at the moment of asking, and told of each change to what it is read
// from. Main thread only.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MascotPresentationCoordinator;

using MascotCompanionActivationSourceReading =
    std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure>;

class CompanionMascotTargetReading {
 public:
  virtual ~CompanionMascotTargetReading() = default;
  virtual MascotCompanionActivationSourceReading companionActivationSource() = 0;
  // `changed` runs after each change to what the source is read from, until the token is given back.
  virtual std::uint64_t observeChanges(std::function<void()> changed) = 0;
  virtual void stopObserving(std::uint64_t token) = 0;
};

// How long an action waits for the mascot to settle on a window: it leaves one window and reaches the
// next a little after the person activated it.
inline constexpr std::chrono::milliseconds kMascotSettlingPatience{2000};

// The mascot's source: at once when it reads one, else at the first change within `patience` that gives
// one, else the last reading's failure.
boost::asio::awaitable<MascotCompanionActivationSourceReading> settledCompanionActivationSource(
    CompanionMascotTargetReading& mascot, foundation::Clock& clock, std::chrono::milliseconds patience);

// The application's: its mascot coordinator's source.
std::shared_ptr<CompanionMascotTargetReading> mascotTargetReadingOf(
    std::shared_ptr<MascotPresentationCoordinator> coordinator);

}  // namespace wayfern
