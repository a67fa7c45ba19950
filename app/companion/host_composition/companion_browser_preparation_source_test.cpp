#include "app/companion/host_composition/companion_browser_preparation_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/testing/scripted_conversation_item.hpp"

namespace wayfern {
namespace {

const CompanionActivationID kActivation{foundation::Uuid::random()};
const CompanionActivationID kOtherActivation{foundation::Uuid::random()};
constexpr WindowIdentity kWindow{4201, 5150};

CompanionActivationClaim reservedClaim() {
  return {CompanionThreadAssociation::unbound{}, kActivation, kWindow, SurfaceID::random(),
          CompanionActivationClaimLifecycle::reserved{}};
}

AgentSubmissionSourceSnapshot companionSource(CompanionActivationID activation, WindowIdentity window) {
  return AgentSubmissionSourceSnapshot::companion({activation, window, "Web browser", "com.google.Chrome"});
}

// A conversation hosting that is not the web conversation host.
class OtherHosting final : public CompanionConversationHosting {
 public:
  const CompanionConversationHostID& hostID() const override { return hostID_; }
  const CompanionActivationID& activationID() const override { return kActivation; }
  std::optional<ThreadID> currentThreadID() const override { return std::nullopt; }
  void retireCurrentItem(const std::string&, std::optional<std::string>) override {}
  CompanionConversationNewTaskRequestOutcome requestNewTask() override {
    return CompanionConversationNewTaskRequestOutcome::blocked;
  }

 private:
  CompanionConversationHostID hostID_{foundation::Uuid::random()};
};

struct SourceCase {
  const char* name;
  AgentSubmissionSourceSnapshot submitted;
  bool kept;
};

TEST(CompanionBrowserPreparationSourceTest, IsTheCurrentPagesCompanionSourceOnlyForThisActivationAndWindow) {
  const SourceCase cases[] = {
      {"this activation and window", companionSource(kActivation, kWindow), true},
      {"another activation's companion", companionSource(kOtherActivation, kWindow), false},
      {"this activation on another window", companionSource(kActivation, {kWindow.windowID + 1, kWindow.processID}),
       false},
      {"this activation on the window number of another process",
       companionSource(kActivation, {kWindow.windowID, kWindow.processID + 1}), false},
      {"no companion", AgentSubmissionSourceSnapshot::none(), false},
  };
  for (const auto& sourceCase : cases) {
    SCOPED_TRACE(sourceCase.name);
    auto page = std::make_shared<companion_hosts_tests::ScriptedConversationItem>();
    page->script.submissionSource = sourceCase.submitted;
    const auto host = CompanionConversationWebHost::make(kActivation, page);

    const auto source = companionBrowserPreparationSource(*host, reservedClaim());

    if (sourceCase.kept) {
      ASSERT_TRUE(source.has_value());
      EXPECT_EQ(*source, *sourceCase.submitted.companionSource());
    } else {
      EXPECT_FALSE(source.has_value());
    }
  }
}

TEST(CompanionBrowserPreparationSourceTest, FollowsThePageThatIsCurrentNow) {
  auto first = std::make_shared<companion_hosts_tests::ScriptedConversationItem>();
  const auto host = CompanionConversationWebHost::make(kActivation, first);
  auto replacement = std::make_shared<companion_hosts_tests::ScriptedConversationItem>();
  replacement->script.submissionSource = companionSource(kActivation, kWindow);
  host->replaceCurrentItem(replacement);

  EXPECT_TRUE(companionBrowserPreparationSource(*host, reservedClaim()).has_value());
}

TEST(CompanionBrowserPreparationSourceTest, NoneForAConversationThatIsNotTheWebHost) {
  const OtherHosting hosting;
  EXPECT_FALSE(companionBrowserPreparationSource(hosting, reservedClaim()).has_value());
}

}  // namespace
}  // namespace wayfern
