#pragma once
// For the shutdown's tests: the real activation services on one io_context the test polls, with a
// virtual clock for the termination budget, and claims put in the registry by hand.
#include <boost/asio/io_context.hpp>

#include <future>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <memory>
#include <utility>

#include "app/companion/registry/testing/registry_test_samples.hpp"
#include "app/companion/runtime/testing/real_activation_services.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::companion_runtime_testing {

class RuntimeShutdownFixture {
 public:
  ~RuntimeShutdownFixture() {
    services_.controller.reset();
    settle();
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    settle();
    return future;
  }
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto future = start(std::move(operation));
    if (!foundation::test_support::isReady(future)) throw std::runtime_error("the operation still waits");
    return future.get();
  }
  // Runs what is ready, and what that makes ready, without time passing.
  void settle() {
    while (io_.poll() > 0) {
    }
  }
  void advance(foundation::Clock::Duration by) {
    clock_.advance(by, [this] { settle(); });
  }

  // The activation whose identifier's text is `text`.
  static CompanionActivationID activationNamed(std::string_view text) {
    return CompanionActivationID{*foundation::Uuid::parse(text)};
  }
  // A claim of window `windowNumber`, committed active.
  void activeClaim(const CompanionActivationID& activationID, std::uint32_t windowNumber) {
    using namespace companion_registry_samples;
    const CompanionActivationReservation reserved{CompanionThreadAssociation::unbound{}, activationID,
                                                  window(windowNumber), SurfaceID::random()};
    ASSERT_TRUE(await(registry_.reserve(reserved)));
    ASSERT_TRUE(await(registry_.commitActive(activationID)));
  }
  // A claim whose teardown failed for want of a host: it stays for the run.
  void cleanupFailedClaim(const CompanionActivationID& activationID, std::uint32_t windowNumber) {
    activeClaim(activationID, windowNumber);
    ASSERT_TRUE(await(registry_.beginTermination(activationID, CompanionActivationTerminationReason::userClosed{})));
    ASSERT_TRUE(await(registry_.recordCleanupFailure(activationID, {CompanionCleanupFailureKind::hostMissing})));
  }
  std::optional<CompanionActivationClaim> claimOf(const CompanionActivationID& activationID) {
    auto claim = await(registry_.claimForActivation(activationID));
    if (!claim) return std::nullopt;
    return *claim;
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::VirtualClock clock_;
  RealActivationServices services_{io_.get_executor(), clock_};
  CompanionActivationRegistry& registry_ = services_.registry;
  std::shared_ptr<CompanionActivationController>& controller_ = services_.controller;
};

}  // namespace wayfern::companion_runtime_testing
