#include "app/runtime_composition/agent_runtime_composition.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/personalization/macos_agent_personalization_store.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"
#include "app/runtime_composition/agent_runtime_host_identity.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

class AgentRuntimeCompositionTest : public testing::CompositionFixture {
 protected:
  // The names the bus offers the runtime: a namespace's name, or a function's.
  static std::vector<std::string> toolNames(const AgentRuntimeBus& bus) {
    std::vector<std::string> names;
    for (const auto& toolDescription : bus.dynamicToolSpecs()) names.push_back(*toolDescription.findString("name"));
    return names;
  }
};

TEST_F(AgentRuntimeCompositionTest, EachFailingStepGivesItsOwnUnavailableRuntime) {
  const fs::path catalog = resourceRoot() / "CorvaneModelCatalog.json";
  const platform::InformationDictionary noEnvironment{foundation::JsonObject{}};
  struct Case {
    std::string name;
    std::function<void(AgentRuntimeCompositionInputs&)> change;
    AgentRuntimeCompositionFailure expected;
    // Failing once the home is known, it has the built-in personal instructions already.
    bool homeWithInstructions;
  };
  const std::vector<Case> cases = {
      {"no resource directory", [](auto& in) { in.package.resourceRoot.reset(); },
       AgentRuntimeCompositionFailure::sidecar(VadedAppServerFailure::runtimeResourceRootMissing("/Applications/T.app")),
       false},
      {"no service environment in the bundle", [&](auto& in) { in.bundle = &noEnvironment; },
       AgentRuntimeCompositionFailure::vadedHomeLocation(MacOSVadedHomeLocationFailure::corvaneEnvironmentMissing()),
       false},
      // The environment is compared before the file is looked at.
      {"development build", [&](auto& in) { in.environment = CorvaneServiceEnvironment::development; fs::remove(catalog); },
       AgentRuntimeCompositionFailure::sidecar(VadedAppServerFailure::agentModelCatalogInvalid()), true},
      {"packaged catalog missing", [&](auto&) { fs::remove(catalog); },
       AgentRuntimeCompositionFailure::sidecar(VadedAppServerFailure::agentModelCatalogSourceMissing(catalog.string())),
       true},
      {"packaged catalog undecodable", [&](auto&) { testing::writeTestFile(catalog, "{\"models\": "); },
       AgentRuntimeCompositionFailure::sidecar(VadedAppServerFailure::agentModelCatalogDecodingFailed(catalog.string())),
       true},
  };
  const auto packaged = testing::readTestFile(fs::path(foundation::testing::buildPath("CT_SOURCE_RESOURCES")) /
                                              "CorvaneModelCatalog.json");
  for (const auto& c : cases) {
    fs::remove_all(home());
    testing::writeTestFile(catalog, packaged);
    auto in = inputs();
    c.change(in);
    const auto result = composeAgentRuntime(std::move(in));
    ASSERT_NE(result.service.failure(), nullptr) << c.name;
    EXPECT_EQ(*result.service.failure(), c.expected) << c.name << ": " << result.service.failure()->plainText();
    EXPECT_EQ(result.vadedHomeURL, std::nullopt) << c.name;
    if (c.homeWithInstructions) {
      EXPECT_EQ(readPersonalInstructions(home()), std::string(defaultGlobalInstructions())) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(home())) << c.name << ": the composition created the runtime home";
    }
  }
}

// The first launch's turns have the built-in instructions before anyone opened the settings; what the
// person wrote is theirs, and stays.
TEST_F(AgentRuntimeCompositionTest, AFreshHomeGetsTheBuiltInPersonalInstructionsAndAWrittenOneStays) {
  ASSERT_FALSE(fs::exists(home()));
  ASSERT_TRUE(composeAgentRuntime(inputs()).service.bus());
  EXPECT_EQ(testing::readTestFile(home() / "AGENTS.md"), defaultGlobalInstructions());
  EXPECT_EQ(fs::status(home() / "AGENTS.md").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readPersonalInstructions(home()), std::string(defaultGlobalInstructions()));

  testing::writeTestFile(home() / "AGENTS.md", "Answer in French.");
  ASSERT_TRUE(composeAgentRuntime(inputs()).service.bus());
  EXPECT_EQ(readPersonalInstructions(home()), "Answer in French.");
}

TEST_F(AgentRuntimeCompositionTest, TheToolsFollowTheSkillsThatLoaded) {
  const auto complete = composeAgentRuntime(inputs());
  ASSERT_TRUE(complete.service.bus()) << complete.service.failure()->plainText();
  EXPECT_EQ(complete.vadedHomeURL, home());
  EXPECT_TRUE(fs::is_directory(home()));
  EXPECT_EQ(toolNames(*complete.service.bus()),
            (std::vector<std::string>{"corvane_talvo_desktop", "corvane_talvo_web", "image_gen", "corvane_talvo_watch",
                                      "corvane_talvo_companion_attach_successor", "load_workspace_dependencies"}));

  // Without any skill the runtime is still composed, with the tools that need none.
  for (const char* skill : {"PresentationSkill.md", "SKILL.md", "WatchSkill.md", "BrowserSkill.md"}) {
    fs::remove(resourceRoot() / skill);
  }
  const auto bare = composeAgentRuntime(inputs());
  ASSERT_TRUE(bare.service.bus());
  EXPECT_EQ(toolNames(*bare.service.bus()),
            (std::vector<std::string>{"corvane_talvo_web", "image_gen", "corvane_talvo_companion_attach_successor",
                                      "load_workspace_dependencies"}));
}

// The conversation pages find the turns' capture prompts through the bus they show.
TEST_F(AgentRuntimeCompositionTest, TheBusHandsOnTheScreenCapturePromptsItWasComposedWith) {
  const auto prompts = std::make_shared<ScreenCapturePermissionPromptCoordinator>(io_.get_executor());
  auto with = inputs();
  with.screenCapturePrompts = prompts;
  const auto composed = composeAgentRuntime(std::move(with));
  ASSERT_TRUE(composed.service.bus()) << composed.service.failure()->plainText();
  EXPECT_EQ(composed.service.bus()->conversationShares().screenCapturePrompts, prompts);
  const auto without = composeAgentRuntime(inputs());
  ASSERT_TRUE(without.service.bus());
  EXPECT_EQ(without.service.bus()->conversationShares().screenCapturePrompts, nullptr);
}

TEST_F(AgentRuntimeCompositionTest, DeveloperInstructionsAreTheHostIdentityAndOneBlockPerLoadedSkill) {
  EXPECT_EQ(composeDeveloperInstructions(agentRuntimeHostIdentityText(), {}), agentRuntimeHostIdentityText());
  const auto loaded = AgentRuntimeFixedInstructions::loadAll(resourceRoot()).value();
  const auto instructions = composeDeveloperInstructions("# Host product identity", loaded);
  std::string expected = "# Host product identity";
  for (const auto& set : loaded) expected += "\n\n" + set.requiredSkillInstructions();
  EXPECT_EQ(instructions, expected);
  EXPECT_TRUE(agentRuntimeHostIdentityText().starts_with("# Host product identity\n"));
}

TEST_F(AgentRuntimeCompositionTest, PersonalInstructionsYieldToAnOverrideAndMustBeText) {
  const auto directory = data_.path() / "personal";
  struct Case {
    std::string name;
    std::optional<std::string> agents;
    bool withOverride;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"as written, not trimmed", "  Be brief.\n", false, "  Be brief.\n"},
      {"an override hides it", "Be brief.", true, std::nullopt},
      {"not UTF-8", std::string("Be \xff brief."), false, std::nullopt},
      {"none written", std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove_all(directory);
    fs::create_directories(directory);
    if (c.agents) testing::writeTestFile(directory / "AGENTS.md", *c.agents);
    if (c.withOverride) testing::writeTestFile(directory / "AGENTS.override.md", "Override.");
    EXPECT_EQ(readPersonalInstructions(directory), c.expected) << c.name;
  }
}

TEST(ComposedRelayDiagnosticHandler, ReportsEachEvidenceAsARelayFailureReport) {
  const testing::ScopedRecordingClient client;
  ResponsesRelayDiagnostic record;
  record.schemaVersion = 1;
  record.kind = "request";
  record.occurredAt = "2026-12-17T10:00:00Z";
  record.outcome = "upstream_transport_error";
  record.readError = "connection reset";
  const auto handler = composedRelayDiagnosticHandler();
  handler(ResponsesRelayDiagnosticEvidence{record});
  handler(ResponsesRelayDiagnosticEvidence{
      ResponsesRelayDiagnosticChannelFailure::of(ResponsesRelayDiagnosticChannelFailure::Case::drainLimitReached)});
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto models = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].name, "ai.corvane.talvo.relay_stream.1");
  EXPECT_TRUE(models[0].reason.starts_with("Relay observation: upstream_transport_error\nRead error: connection reset\n"))
      << models[0].reason;
  EXPECT_NE(models[1].reason.find(R"("failure_code" : "diagnostic_drain_limit_reached")"), std::string::npos)
      << models[1].reason;
}

}  // namespace
}  // namespace wayfern
