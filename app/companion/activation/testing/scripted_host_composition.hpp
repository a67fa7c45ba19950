#pragma once
// For the activation controller's tests: the host composition seam answered with a real host over the
// world's coordinator, or with the failure the test scripts. It records every request it is handed.
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/companion/host/companion_host_composing.hpp"
#include "app/companion/host/testing/companion_host_harness.hpp"

namespace wayfern::companion_activation_testing {

class ScriptedHostComposition final : public CompanionHostComposing {
 public:
  explicit ScriptedHostComposition(companion_host_testing::CompanionHostHarness& world) : world_(world) {}

  std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
      CompanionHostCompositionRequest request) override {
    requests.push_back(request);
    if (failure) return std::unexpected(*failure);
    auto parts = world_.parts(request.claim);
    // The conversation the request carries, as the real composition hands it to the host.
    parts.conversation = request.conversation;
    auto made = CompanionHost::make(std::move(parts));
    if (!made) return std::unexpected(CompanionHostCompositionFailure::hostConfiguration(made.error()));
    composed.push_back(*made);
    return *made;
  }

  std::optional<CompanionHostCompositionFailure> failure;
  std::vector<CompanionHostCompositionRequest> requests;
  std::vector<std::shared_ptr<CompanionHost>> composed;

 private:
  companion_host_testing::CompanionHostHarness& world_;
};

}  // namespace wayfern::companion_activation_testing
