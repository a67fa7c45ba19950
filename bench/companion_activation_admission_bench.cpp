// A companion's activation without its composition: the controller's admission against the real
// binding store (a binding file under a temporary data home, no binding for the window), then the
// registry's reservation and its commit to active, against the reservation and commit alone. The goal:
// the three together under 2 ms (median). Each claim is released between runs, outside the timing.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/testing/scripted_conversation_item.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "app/companion/runtime/testing/real_activation_services.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace {

using namespace wayfern;

class AdmissionBench {
 public:
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return foundation::testing::runToEnd(io_, std::move(operation));
  }

  CompanionActivationRequest request(const CompanionActivationID& activationID) const {
    auto instance = binding_samples::windowInstance();
    instance.captureScopeID = services_.captureScopeID;
    return {{instance, binding_samples::editorDescriptor(), "Editor"},
            activationID,
            SurfaceID::random(),
            // A new conversation, shown by no thread yet.
            CompanionConversationWebHost::make(activationID, std::make_shared<companion_hosts_tests::ScriptedConversationItem>())};
  }
  // The figure: admission, reservation, commit.
  double admitReserveCommit() {
    const CompanionActivationID activationID{foundation::Uuid::random()};
    auto asked = request(activationID);
    const auto start = std::chrono::steady_clock::now();
    auto admitted = await(controller_->admit(asked));
    if (!admitted) {
      std::fprintf(stderr, "admission refused: %s\n", std::string(admitted.error().code()).c_str());
      std::abort();
    }
    auto reserved = await(registry_.reserve({admitted->threadAssociation, activationID,
                                             asked.target.windowInstance.identity, asked.surfaceID}));
    auto committed = await(registry_.commitActive(activationID));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!admitted || !reserved || !committed) std::abort();
    release(activationID);
    return std::chrono::duration<double, std::micro>(elapsed).count();
  }
  // The baseline: reservation and commit alone.
  double reserveCommit() {
    const CompanionActivationID activationID{foundation::Uuid::random()};
    const auto identity = binding_samples::windowInstance().identity;
    const auto start = std::chrono::steady_clock::now();
    auto reserved =
        await(registry_.reserve({CompanionThreadAssociation::unbound{}, activationID, identity, SurfaceID::random()}));
    auto committed = await(registry_.commitActive(activationID));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!reserved || !committed) std::abort();
    release(activationID);
    return std::chrono::duration<double, std::micro>(elapsed).count();
  }

 private:
  void release(const CompanionActivationID& activationID) {
    if (!await(registry_.beginTermination(activationID, CompanionActivationTerminationReason::userClosed{})) ||
        !await(registry_.markCleanupReady(activationID)) || !await(registry_.finishCleanup(activationID))) {
      std::abort();
    }
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  companion_runtime_testing::RealActivationServices services_{io_.get_executor(), clock_};
  CompanionActivationRegistry& registry_ = services_.registry;
  std::shared_ptr<CompanionActivationController>& controller_ = services_.controller;
};

void CompanionAdmissionReservationAndCommitAgainstTheRegistryAlone(benchmark::State& state) {
  AdmissionBench bench;
  wayfern::bench::measureSideBySide(
      state, [&] { return bench.admitReserveCommit(); }, [&] { return bench.reserveCommit(); });
}
BENCHMARK(CompanionAdmissionReservationAndCommitAgainstTheRegistryAlone)
    ->Iterations(wayfern::bench::measuredOrShort(200));

}  // namespace
