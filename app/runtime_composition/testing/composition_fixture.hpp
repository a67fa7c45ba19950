#pragma once
// The running-bus fixture with the bus made by the composition root: a runtime package laid out as
// the application ships it (the stand-in runtime as its app-server), the packaged resources beside it,
// and the user's folders in a temporary directory.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern::testing {

inline constexpr const char* kPackagedResources[] = {"CorvaneModelCatalog.json", "VadedModelInstructions.json",
                                                    "PresentationSkill.md",     "SKILL.md",
                                                    "WatchSkill.md",            "BrowserSkill.md",
                                                    "AgentApplicationDescriptions.json"};

class CompositionFixture : public RunningBusFixture {
 protected:
  CompositionFixture() {
    for (const char* name : kPackagedResources) {
      std::filesystem::copy_file(std::filesystem::path(foundation::testing::buildPath("CT_SOURCE_RESOURCES")) / name,
                                 resourceRoot() / name);
    }
  }
  // The runtime ends before the folders it uses go.
  ~CompositionFixture() override {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    bus_.reset();
  }

  std::filesystem::path home() const override { return data_.path() / "Corvane Talvo" / "AgentRuntime" / "VadedHome"; }
  std::filesystem::path resourceRoot() const { return package_.locator().resourceRootURL(); }

  AgentRuntimeCompositionInputs inputs() {
    return {.serviceBaseURL = "https://models.example.test",
            .environment = CorvaneServiceEnvironment::production,
            .relayServiceName = std::nullopt,
            .package = {.resourceRoot = resourceRoot(), .root = "/Applications/T.app"},
            .bundle = &bundle_,
            .fileManager = &locations_,
            .executor = io_.get_executor(),
            .clock = &clock_,
            .processEnvironment = {.signatureValidator = package_.signatureValidator(),
                                   .buildExpectations = package_.expectations(),
                                   .clock = &systemClock_,
                                   .blockingExecutor = &blocking_,
                                   .architecture = VadedAppServerArchitecture::arm64,
                                   .inspector = MacOSProcessIdentityInspector(std::make_shared<ChildrenOfThisProcess>())},
            .reportError = [reports = reports_](AgentRuntimeErrorReport report) { reports->add(std::move(report)); }};
  }

  TemporaryDirectory data_;
  platform::InformationDictionary bundle_{foundation::JsonObject{{"WayfernCorvaneEnvironment", "production"}}};
  platform::ApplicationLocations locations_{platform::Environment::of({{"XDG_DATA_HOME", data_.path().string()}})};
};

}  // namespace wayfern::testing
