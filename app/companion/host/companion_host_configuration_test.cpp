// The configuration check: the parts of a host must serve the claim it is composed for.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/host/testing/companion_host_harness.hpp"
#include "app/companion/registry/testing/registry_test_samples.hpp"

namespace wayfern {
namespace {

using companion_host_testing::CompanionHostHarness;
using Configuration = CompanionHostConfigurationFailure;
namespace samples = companion_registry_samples;

ThreadID threadNamed(const std::string& name) { return *ThreadID::initValidatingAppServerValue(name); }

// The harness's conversation host, made again on a page that shows `thread`.
void showPage(CompanionHostHarness& world, std::optional<ThreadID> thread) {
  world.page = std::make_shared<CompanionHostHarness::Page>(std::move(thread));
  world.conversation = CompanionConversationWebHost::make(world.context.activationID, world.page);
}

TEST(CompanionHostConfigurationTest, TheFirstPartThatDoesNotServeTheClaimIsNamedWithBothValues) {
  const CompanionActivationID otherActivation = samples::activation(7);
  const SurfaceID otherSurface = samples::surfaceOf(7);
  const WindowIdentity otherWindow = samples::window(9191, 77);
  struct Case {
    std::string name;
    std::optional<CompanionThreadBinding> pageThread;  // the harness binds its claim to it too
    // Changes the claim or the parts after the harness made them; the coordinator is built after it.
    std::function<void(CompanionHostHarness&, CompanionActivationClaim&)> arrange;
    std::function<std::optional<Configuration>(const CompanionHostHarness&)> expected;
  };
  const std::vector<Case> cases{
      {"all parts serve an unbound claim", std::nullopt, [](CompanionHostHarness&, CompanionActivationClaim&) {},
       [](const CompanionHostHarness&) { return std::optional<Configuration>(); }},
      {"all parts serve a bound claim", samples::binding(1, 3, "thr_A"),
       [](CompanionHostHarness&, CompanionActivationClaim&) {},
       [](const CompanionHostHarness&) { return std::optional<Configuration>(); }},
      {"the coordinator serves another activation", std::nullopt,
       [&](CompanionHostHarness&, CompanionActivationClaim& claim) { claim.activationID = otherActivation; },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::activationMismatch(otherActivation, w.context.activationID));
       }},
      {"the page shows another thread", samples::binding(1, 3, "thr_A"),
       [](CompanionHostHarness& w, CompanionActivationClaim&) {
         showPage(w, threadNamed("thr_B"));
       },
       [](const CompanionHostHarness&) {
         return std::optional(Configuration::conversationThreadMismatch(threadNamed("thr_A"), threadNamed("thr_B")));
       }},
      {"the page shows no thread for a bound claim", samples::binding(1, 3, "thr_A"),
       [](CompanionHostHarness& w, CompanionActivationClaim&) {
         showPage(w, std::nullopt);
       },
       [](const CompanionHostHarness&) {
         return std::optional(Configuration::conversationThreadMismatch(threadNamed("thr_A"), std::nullopt));
       }},
      {"the page shows a thread for an unbound claim", std::nullopt,
       [](CompanionHostHarness& w, CompanionActivationClaim&) {
         showPage(w, threadNamed("thr_B"));
       },
       [](const CompanionHostHarness&) {
         return std::optional(Configuration::conversationThreadMismatch(std::nullopt, threadNamed("thr_B")));
       }},
      {"the conversation host serves another activation", std::nullopt,
       [&](CompanionHostHarness& w, CompanionActivationClaim&) {
         w.conversation = CompanionConversationWebHost::make(otherActivation, w.page);
       },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::conversationActivationMismatch(w.context.activationID, otherActivation));
       }},
      {"the coordinator draws on another surface", std::nullopt,
       [&](CompanionHostHarness&, CompanionActivationClaim& claim) { claim.surfaceID = otherSurface; },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::surfaceMismatch(otherSurface, w.context.surfaceID));
       }},
      {"the coordinator's gate admits work for another surface", std::nullopt,
       [&](CompanionHostHarness& w, CompanionActivationClaim&) {
         CompanionAttachmentExecutionScope scope = w.gate->scope();
         scope.surfaceID = otherSurface;
         w.gate = std::make_shared<CompanionAttachmentExecutionGate>(scope);
       },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::surfaceMismatch(w.context.surfaceID, otherSurface));
       }},
      {"the coordinator follows another window", std::nullopt,
       [&](CompanionHostHarness&, CompanionActivationClaim& claim) { claim.window = otherWindow; },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::windowMismatch(otherWindow, w.context.resolvedIdentity));
       }},
      {"the activation is checked before the thread", samples::binding(1, 3, "thr_A"),
       [&](CompanionHostHarness& w, CompanionActivationClaim& claim) {
         claim.activationID = otherActivation;
         showPage(w, std::nullopt);
       },
       [&](const CompanionHostHarness& w) {
         return std::optional(Configuration::activationMismatch(otherActivation, w.context.activationID));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionHostHarness world(c.pageThread);
    CompanionActivationClaim claim = world.claim();
    c.arrange(world, claim);
    auto made = CompanionHost::make(world.parts(claim));
    const std::optional<Configuration> expected = c.expected(world);
    if (!expected) {
      ASSERT_TRUE(made.has_value()) << made.error().text();
      EXPECT_EQ((*made)->lifecycle(), CompanionHostLifecycle::inactive);
      EXPECT_EQ((*made)->claimIdentity(), claim);
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error(), *expected) << made.error().text();
    }
    // A refused host never ends the page: the activation controller does that.
    EXPECT_EQ(world.endings(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace wayfern
