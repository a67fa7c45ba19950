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
// every 10 ms, for at most 20 s.
inline AgentRuntimeLaunchState settledLaunchState(ApplicationComposition& composition) {
  using Launch = AgentRuntimeLaunchState::Case;
  for (int attempt = 0; attempt < 2'000; ++attempt) {
    auto state = composition.run(composition.appModel()->agentRuntimeLaunchState()).get();
    if (state.kind() != Launch::notStarted && state.kind() != Launch::starting) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the runtime never left starting");
}

}  // namespace wayfern::testing
