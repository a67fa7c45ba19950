#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"

namespace wayfern::resolver_decisions_test {
namespace {

using namespace testing;
using Event = MascotTargetResolutionEvent;
using Names = std::vector<std::string>;
using Trigger = MascotTargetEvaluationTrigger;
using Reason = MascotTargetUnavailableReason;
using Decision = MascotWindowEligibilityDecision;
using Source = WindowEvidenceSource;

WindowEvidence evidenceAt(Source source, int second) {
  return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative,
                               std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + second)));
}

// Evidence made twice has two identifiers: compared by what it says.
std::vector<std::pair<Source, std::chrono::system_clock::time_point>> sourcesAndTimes(
    const std::vector<WindowEvidence>& evidence) {
  std::vector<std::pair<Source, std::chrono::system_clock::time_point>> said;
  for (const auto& item : evidence) said.emplace_back(item.source, item.observedAt);
  return said;
}

class MascotTargetResolverDecisionsTest : public MascotResolverWorld {
 protected:
  // A confirmation of one of the order's windows.
  static MascotEligibleWindowCandidate candidateFor(const OnScreenWindowOrderSnapshot& snapshot,
                                                    WindowIdentity identity,
                                                    std::optional<MascotPointerDisplaySelection> pointer) {
    OnScreenWindowCandidate ordered;
    for (const auto& candidate : snapshot.candidates) {
      if (candidate.identity == identity) ordered = candidate;
    }
    EXPECT_EQ(ordered.identity, identity) << "no such window in the order";
    return {ordered, evidenceAt(Source::accessibility, 5),
            MascotFullscreenWindowFrameResolution::unavailable{MascotFullscreenWindowFrameFailure::seedMissing{identity}},
            std::move(pointer)};
  }
};

TEST_F(MascotTargetResolverDecisionsTest, AnotherApplicationsVisuallyFrontmostWindowIsAdopted) {
  // The workspace names the editor, but the browser's window is in front of everything.
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  startReading();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "unavailable", "evaluating", "resolved"}));
  const auto unavailable = eventsOf<Event::unavailable>().front();
  EXPECT_EQ(unavailable.reason, Reason(Reason::workspaceTargetSupersededByVisualFrontmost{kEditor, kBrowser}));
  EXPECT_EQ(unavailable.evaluation, eventsOf<Event::evaluating>().front().evaluation);
  const auto adopted = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_NE(adopted.selectionID, unavailable.evaluation.selectionID);
  EXPECT_EQ(adopted.trigger, Trigger::frontmostApplicationChanged);
  const auto target = eventsOf<Event::resolved>().back().target;
  EXPECT_EQ(target.identity, kBrowserWindow);
  EXPECT_EQ(target.applicationBasis,
            (MascotTargetApplicationBasis::windowServerVisualFrontmost{kEditor, kBrowser}));
  // The adopted application's evidence is the order's, so the old application's leads the supporting list.
  ASSERT_FALSE(target.evidence.supporting().empty());
  EXPECT_EQ(target.evidence.supporting().front().source, Source::workspace);
  EXPECT_EQ(resolver->currentApplication()->processID, kBrowser);
  EXPECT_EQ(resolver->currentSelection()->frontmostProcessID, kBrowser);
  // From now on the browser's focus is followed, not the editor's.
  EXPECT_EQ(focus->subscribedProcesses(), std::vector<std::int32_t>{kBrowser});
}

TEST_F(MascotTargetResolverDecisionsTest, AnApplicationThatLosesItsEligibleWindowsKeepsItsSelectionsTarget) {
  startReading();
  const auto selection = eventsOf<Event::evaluating>().front().evaluation.selectionID;
  // Too narrow to carry the mascot; the monitor notices on its next tick.
  desktop->resizeWindow(kEditorWindow.windowID, 200, 600);
  advance(std::chrono::milliseconds(50));
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable"}));
  const auto evaluating = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(evaluating.trigger, Trigger::windowOrderingChanged);
  EXPECT_EQ(evaluating.selectionID, selection);
  EXPECT_EQ(resolver->currentSelection()->targetIdentity, kEditorWindow);
  // A stable desktop publishes nothing more.
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable"}));
}

TEST_F(MascotTargetResolverDecisionsTest, AReplacedWindowOfAnAnnouncedEvaluationIsUnavailableBeforeTheNewSelection) {
  startReading();
  // A new window of the editor comes in front; the reactivation's announced evaluation finds it.
  addWindow(kEditorSecondWindow.windowID, kEditor, {150, 150, 800, 600});
  desktop->activateApplication(kEditor);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable", "evaluating", "resolved"}));
  const auto announced = eventsOf<Event::evaluating>()[1].evaluation;
  const auto unavailable = eventsOf<Event::unavailable>().back();
  EXPECT_EQ(unavailable.evaluation, announced);
  EXPECT_EQ(unavailable.reason, Reason(Reason::frontmostWindowReplaced{kEditorWindow, kEditorSecondWindow}));
  EXPECT_EQ(unavailable.evidence.size(), 2u);  // the application's and the order's
  const auto replacement = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_NE(replacement.selectionID, announced.selectionID);
  EXPECT_EQ(replacement.trigger, Trigger::frontmostApplicationReaffirmed);
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.evaluation, replacement);
  EXPECT_EQ(resolver->currentSelection()->targetIdentity, kEditorSecondWindow);
  EXPECT_EQ(resolver->currentSelection()->frontmostProcessID, kEditor);
}

// The supporting evidence of a resolved target: one item per source, the first, never the order's.
struct SupportingCase {
  std::string name;
  std::vector<WindowEvidence> given;
  bool withPointer = false;
  std::vector<WindowEvidence> supporting;  // after the application's
};

class MascotTargetResolverSupportingEvidenceTest : public MascotTargetResolverDecisionsTest,
                                                   public ::testing::WithParamInterface<SupportingCase> {};

TEST_P(MascotTargetResolverSupportingEvidenceTest, KeepsTheFirstItemOfEachSource) {
  startReading();
  desktop->activateApplication(kEditor);
  settle();
  // A new evaluation, announced and not yet ended, for the decision to be published under.
  const auto context = resolver->beginEvaluation(Trigger::windowOrderingChanged);
  ASSERT_TRUE(context);
  const auto snapshot = order();
  std::optional<MascotPointerDisplaySelection> pointerSelection;
  if (GetParam().withPointer) {
    pointerSelection = MascotPointerDisplaySelection{
        PointerLocationSnapshot{{{400, 580}}, evidenceAt(Source::pointerLocation, 7)}, 1,
        MascotPointerDisplaySelectionBasis::observed};
  }
  const auto application = *resolver->currentApplication();
  resolver->publishDecision(Decision::confirmed{candidateFor(snapshot, kEditorWindow, pointerSelection)},
                            application, snapshot, *context, GetParam().given);
  settle();
  const auto target = eventsOf<Event::resolved>().back().target;
  EXPECT_EQ(target.evidence.primary(), snapshot.evidence);
  std::vector<WindowEvidence> expected{application.evidence};
  expected.insert(expected.end(), GetParam().supporting.begin(), GetParam().supporting.end());
  EXPECT_EQ(sourcesAndTimes(target.evidence.supporting()), sourcesAndTimes(expected));
  EXPECT_EQ(target.pointerDisplaySelection.has_value(), GetParam().withPointer);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MascotTargetResolverSupportingEvidenceTest,
    ::testing::Values(
        SupportingCase{"NoneGivenNoPointer", {}, false, {evidenceAt(Source::accessibility, 5)}},
        SupportingCase{"TwoOfOneSourceKeepTheFirst",
                       {evidenceAt(Source::systemNotification, 1), evidenceAt(Source::systemNotification, 2)},
                       false,
                       {evidenceAt(Source::systemNotification, 1), evidenceAt(Source::accessibility, 5)}},
        SupportingCase{"TheOrdersSourceIsTaken",
                       {evidenceAt(Source::windowServer, 3), evidenceAt(Source::displaySystem, 4)},
                       false,
                       {evidenceAt(Source::displaySystem, 4), evidenceAt(Source::accessibility, 5)}},
        SupportingCase{"GivenBeforeClassification",
                       {evidenceAt(Source::accessibility, 1)},
                       false,
                       {evidenceAt(Source::accessibility, 1)}},
        SupportingCase{"PointerLast", {}, true,
                       {evidenceAt(Source::accessibility, 5), evidenceAt(Source::pointerLocation, 7)}}),
    [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace wayfern::resolver_decisions_test
