#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

using State = VadedAppServerLifecycleState;

VadedAppServerProcessIdentity identity(const char* uuid, std::int32_t pid = 4242, const char* version = "0.156.0") {
  return {*foundation::Uuid::parse(uuid), pid, VadedAppServerArchitecture::arm64, version};
}

const VadedInitializeResponse kAnswer{"vaded-app-server/0.156.0", "/home/u/VadedHome", "unix", "macos"};
constexpr const char* kLaunchA = "5B0C7E9A-1D2F-4A3B-8C4D-6E7F8091A2B3";
constexpr const char* kLaunchB = "5B0C7E9A-1D2F-4A3B-8C4D-6E7F8091A2B4";

TEST(VadedAppServerProcessIdentity, EveryFieldCounts) {
  const auto base = identity(kLaunchA);
  EXPECT_EQ(base, identity(kLaunchA));
  EXPECT_NE(base, identity(kLaunchB));
  EXPECT_NE(base, identity(kLaunchA, 4243));
  EXPECT_NE(base, identity(kLaunchA, 4242, "0.156.1"));
  auto otherArchitecture = base;
  otherArchitecture.architecture = VadedAppServerArchitecture::x86_64;
  EXPECT_NE(base, otherArchitecture);
}

// Each value differs from every other and equals a copy of itself.
TEST(VadedAppServerLifecycleState, EqualOnlyWithTheSameCaseAndPayload) {
  const std::vector<State> distinct = {
      State::stopped(),
      State::validatingBundle(),
      State::launching(),
      State::initializing(identity(kLaunchA)),
      State::initializing(identity(kLaunchB)),
      State::stopping(identity(kLaunchA)),
      // Ready states of two launches differ even with equal answers.
      State::ready(identity(kLaunchA), kAnswer),
      State::ready(identity(kLaunchB), kAnswer),
      State::ready(identity(kLaunchA), VadedInitializeResponse{"other", "/home/u/VadedHome", "unix", "macos"}),
      State::failed(VadedAppServerFailure::clientFailure(VadedClientFailure::notConnected())),
      State::failed(VadedAppServerFailure::clientFailure(
          VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown()))),
      State::failed(VadedAppServerFailure::handshakeTimedOut()),
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const State copy = distinct[i];
    EXPECT_EQ(copy, distinct[i]) << distinct[i].name();
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      if (i != j) {
        EXPECT_NE(distinct[i], distinct[j]) << i << " " << distinct[i].name() << " vs " << j << " " << distinct[j].name();
      }
    }
  }
  EXPECT_EQ(State::failed(VadedAppServerFailure::clientFailure(VadedClientFailure::notConnected())),
            State::failed(VadedAppServerFailure::clientFailure(VadedClientFailure::notConnected())));
}

TEST(VadedAppServerLifecycleState, ReadyCarriesTheIdentityAndTheAnswer) {
  const State ready = State::ready(identity(kLaunchA), kAnswer);
  ASSERT_EQ(ready.kind(), State::Case::ready);
  const auto& payload = std::get<State::Ready>(ready.payload());
  EXPECT_EQ(payload.process, identity(kLaunchA));
  EXPECT_EQ(payload.handshake, kAnswer);
  EXPECT_EQ(ready.name(), "ready");
  EXPECT_EQ(State::validatingBundle().name(), "validatingBundle");
}

}  // namespace
}  // namespace wayfern
