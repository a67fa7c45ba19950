#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"

namespace wayfern::target_resolver_test {
namespace {

using namespace testing;
using Event = MascotTargetResolutionEvent;
using Names = std::vector<std::string>;
using Trigger = MascotTargetEvaluationTrigger;
using Reason = MascotTargetUnavailableReason;
using Failure = MascotTargetResolutionFailure;
using State = MascotTargetResolver::State;

using MascotTargetResolverTest = MascotResolverWorld;

TEST_F(MascotTargetResolverTest, TheFirstActivationOpensASelectionThatResolvesTheFrontmostWindow) {
  startReading();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "resolved"}));
  const auto evaluating = eventsOf<Event::evaluating>().front();
  EXPECT_EQ(evaluating.evaluation.trigger, Trigger::frontmostApplicationChanged);
  const auto resolved = eventsOf<Event::resolved>().front().target;
  EXPECT_EQ(resolved.identity, kEditorWindow);
  EXPECT_EQ(resolved.evaluation, evaluating.evaluation) << "the first evaluation finds its target";
  EXPECT_EQ(resolved.applicationBasis, (MascotTargetApplicationBasis::workspace{kEditor}));
  EXPECT_EQ(resolved.evidence.primary().source, WindowEvidenceSource::windowServer);
  EXPECT_EQ(resolver->currentSelection()->targetIdentity, kEditorWindow);
  // From then on the focused window of the frontmost application is followed.
  EXPECT_EQ(focus->subscribedProcesses(), std::vector<std::int32_t>{kEditor});
  EXPECT_TRUE(resolver->focusConnection());
}

TEST_F(MascotTargetResolverTest, ASecondStartIsRefusedAndPublishesNothing) {
  startReading();
  const auto published = eventCount();
  const auto again = startResolver();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), Failure(Failure::alreadyStarted{}));
  settle();
  EXPECT_EQ(eventCount(), published);
}

}  // namespace
}  // namespace wayfern::target_resolver_test
