#pragma once
// What the tests that compose the whole application share: the inputs of a composition over scratch
// folders (no theme applied, a simulated keychain), and the wait for its runtime to leave starting.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/shell/composition/application_composition.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern::testing {

class IgnoredTheme final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

// The XDG folders under `home`; with `withServiceAddress`, the model service at an address nothing answers,
// as `./dev run` starts it.
inline platform::Environment scratchCompositionEnvironment(const std::filesystem::path& home, bool withServiceAddress) {
  std::map<std::string, std::string, std::less<>> variables{{"XDG_DATA_HOME", (home / "data").string()},
                                                            {"XDG_CONFIG_HOME", (home / "config").string()},
                                                            {"XDG_CACHE_HOME", (home / "cache").string()},
                                                            {"XDG_DATA_DIRS", (home / "share").string()}};
  if (withServiceAddress) variables[ApplicationComposition::kServiceBaseURLVariable] = "http://127.0.0.1:9";
  return platform::Environment::of(std::move(variables));
}

inline ApplicationComposition::Inputs scratchCompositionInputs(const std::filesystem::path& package,
                                                               const std::filesystem::path& home, bool withServiceAddress) {
  return ApplicationComposition::Inputs{.package = platform::ApplicationPackage(package),
                                        .environment = scratchCompositionEnvironment(home, withServiceAddress),
                                        .appearance = std::make_shared<IgnoredTheme>(),
                                        .keychain = std::make_shared<platform::SimulatedKeychain>()};
}

// The runtime's launch state once it left starting; the runtime is another process, so it is asked again
// until it did.
inline AgentRuntimeLaunchState settledLaunchState(ApplicationComposition& composition) {
  using Launch = AgentRuntimeLaunchState::Case;
  return foundation::testing::readUntil(
      [&] { return composition.run(composition.appModel()->agentRuntimeLaunchState()).get(); },
      [](const auto& state) { return state.kind() != Launch::notStarted && state.kind() != Launch::starting; },
      "the runtime never left starting");
}

}  // namespace wayfern::testing
