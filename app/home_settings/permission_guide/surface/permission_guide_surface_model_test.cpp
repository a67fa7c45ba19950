#include "app/home_settings/permission_guide/surface/permission_guide_surface_model.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using GuideSurfaceTestError = PermissionGuideSurfaceTransitionError;
using GuideSurfaceTestState = PermissionGuideTargetState;
using GuideSurfaceTestEvent = PermissionGuideTransitionEvent;

constexpr WindowIdentity kGuideSurfaceTestWindow{812, 4410};
constexpr AttachedSurfaceKind kGuideSurfaceTestKind = AttachedSurfaceKind::permissionGuide;

class PermissionGuideSurfaceModelTest : public ::testing::Test {
 public:
  PermissionGuideSurfaceModelTest() {
    model->addDirectiveObserver([this] { announcements.push_back("directive"); });
    model->addTargetStateObserver([this] { announcements.push_back("targetState"); });
  }

  WindowSnapshot snapshotAt(std::uint64_t revision, WindowIdentity identity = kGuideSurfaceTestWindow) const {
    WindowSnapshot snapshot = WindowSnapshot::initial(run, identity);
    snapshot.revision = revision;
    snapshot.geometryRevision = {revision};
    return snapshot;
  }
  // Targets `first` at revision 1 and shows it at `frame`.
  void presentFirst() {
    ASSERT_TRUE(model->beginTarget(first, snapshotAt(1)));
    ASSERT_TRUE(model->present(frame));
    announcements.clear();
  }
  std::uint64_t lastSequence() const { return model->commandCursor().lastAcceptedCommandID->sequence; }

  const SurfaceID surfaceID = SurfaceID::random();
  const WindowObservationID run = WindowObservationID::random();
  const PermissionGuideRequestID first = PermissionGuideRequestID::random();
  const PermissionGuideRequestID second = PermissionGuideRequestID::random();
  const AppKitGlobalRect frame{{488, 174, 480, 96}};
  const PermissionGuideSurfaceIssue issue =
      PermissionGuideSurfaceIssue::placement{PermissionGuidePlacementFailure::insufficientVisibleWidth{356, 360}};
  std::optional<PermissionGuideSurfaceModel> model{std::in_place, surfaceID};
  std::vector<std::string> announcements;
};

TEST_F(PermissionGuideSurfaceModelTest, DirectivesAreNumberedInOrderAndAHiddenOneKeepsTheLayout) {
  EXPECT_EQ(model->targetState(), GuideSurfaceTestState(GuideSurfaceTestState::inactive{}));
  ASSERT_TRUE(model->beginTarget(first, snapshotAt(1)));
  EXPECT_EQ(model->hide(SurfaceHiddenReason::targetUnavailable), std::nullopt);  // nothing shown yet
  EXPECT_FALSE(model->commandCursor().lastAcceptedCommandID);

  auto shown = model->present(frame);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown,
            (PermissionGuideSurfaceDirective{surfaceID,
                                             {surfaceID, 0},
                                             {first, WindowSnapshotToken::of(snapshotAt(1))},
                                             SurfaceVisibility::visible{},
                                             {frame},
                                             SurfaceLayerIntent::floatingOverlay,
                                             SurfaceInteractionIntent::interactiveWithoutApplicationActivation}));
  EXPECT_EQ(model->directive(), shown.value());

  ASSERT_TRUE(model->updateSnapshot(snapshotAt(2)));
  auto hidden = model->hide(SurfaceHiddenReason::targetMinimized);
  ASSERT_TRUE(hidden && *hidden);
  EXPECT_EQ((*hidden)->commandID.sequence, 1u);
  EXPECT_EQ((*hidden)->visibility, SurfaceVisibility(SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized}));
  EXPECT_EQ((*hidden)->layout, shown->layout);
  EXPECT_EQ((*hidden)->layer, shown->layer);
  EXPECT_EQ((*hidden)->interaction, shown->interaction);
  EXPECT_EQ((*hidden)->target.snapshotToken.revision, 2u);

  // Hiding a hidden surface uses no command.
  EXPECT_EQ(model->hide(SurfaceHiddenReason::targetUnavailable), std::nullopt);
  EXPECT_EQ(lastSequence(), 1u);
  auto again = model->present(AppKitGlobalRect{{500, 174, 480, 96}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->commandID.sequence, 2u);
}

TEST_F(PermissionGuideSurfaceModelTest, ANewRequestDropsTheVisibleDirectiveWithoutHidingAndRetiresTheOldOne) {
  presentFirst();
  ASSERT_TRUE(model->beginTarget(second, snapshotAt(3)));

  EXPECT_EQ(announcements, (std::vector<std::string>{"directive", "targetState"}));
  EXPECT_FALSE(model->directive());
  EXPECT_TRUE(model->retiredRequestIDs().contains(first));
  EXPECT_FALSE(model->retiredRequestIDs().contains(second));
  EXPECT_EQ(model->targetState(),
            GuideSurfaceTestState(GuideSurfaceTestState::targeted{{second, WindowSnapshotToken::of(snapshotAt(3))}}));
  EXPECT_EQ(model->snapshot(), snapshotAt(3));
  // The cursor carries on: the panel of the same surface accepts only newer commands.
  EXPECT_EQ(model->present(frame)->commandID.sequence, 1u);
}

TEST_F(PermissionGuideSurfaceModelTest, EachOperationAnnouncesOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(PermissionGuideSurfaceModelTest&)> operation;
    std::vector<std::string> announced;
  };
  const Case cases[] = {
      {"a newer snapshot", [](auto& t) { ASSERT_TRUE(t.model->updateSnapshot(t.snapshotAt(2))); }, {"targetState"}},
      {"the same snapshot again", [](auto& t) { ASSERT_TRUE(t.model->updateSnapshot(t.snapshotAt(1))); }, {}},
      {"a moved panel",
       [](auto& t) {
         ASSERT_TRUE(t.model->present({{0, 0, 480, 96}}));
       },
       {"directive"}},
      {"a hidden panel", [](auto& t) { ASSERT_TRUE(t.model->hide(SurfaceHiddenReason::userClosed)); }, {"directive"}},
      {"a failure", [](auto& t) { ASSERT_TRUE(t.model->fail(t.first, t.issue)); }, {"directive", "targetState"}},
      {"the end", [](auto& t) { ASSERT_TRUE(t.model->end(t.first)); }, {"directive", "targetState"}},
      {"a refused operation", [](auto& t) { ASSERT_FALSE(t.model->end(t.second)); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.emplace(surfaceID);
    model->addDirectiveObserver([this] { announcements.push_back("directive"); });
    model->addTargetStateObserver([this] { announcements.push_back("targetState"); });
    presentFirst();
    c.operation(*this);
    EXPECT_EQ(announcements, c.announced);
  }
}

TEST_F(PermissionGuideSurfaceModelTest, AFailedRequestStaysCurrentUntilItEndsAndIsThenRetired) {
  presentFirst();
  ASSERT_TRUE(model->fail(first, issue));
  EXPECT_EQ(model->targetState(), GuideSurfaceTestState(GuideSurfaceTestState::failed{first, issue}));
  EXPECT_FALSE(model->directive());
  EXPECT_FALSE(model->snapshot());
  EXPECT_FALSE(model->retiredRequestIDs().contains(first));
  EXPECT_EQ(model->hide(SurfaceHiddenReason::userClosed), std::nullopt);

  ASSERT_TRUE(model->end(first));
  EXPECT_EQ(model->targetState(), GuideSurfaceTestState(GuideSurfaceTestState::inactive{}));
  EXPECT_TRUE(model->retiredRequestIDs().contains(first));
}

// Every refusal leaves the model exactly as it was and tells no observer.
TEST_F(PermissionGuideSurfaceModelTest, RefusedOperationsChangeNothing) {
  using Prepare = std::function<void(PermissionGuideSurfaceModelTest&)>;
  using Operation = std::function<GuideSurfaceTestError(PermissionGuideSurfaceModelTest&)>;
  const Prepare inactive = [](auto&) {};
  const Prepare targeted = [](auto& t) { t.presentFirst(); };
  const Prepare failed = [](auto& t) {
    t.presentFirst();
    ASSERT_TRUE(t.model->fail(t.first, t.issue));
  };
  const Prepare ended = [](auto& t) {
    t.presentFirst();
    ASSERT_TRUE(t.model->end(t.first));
  };
  const GuideSurfaceTestError notConfigured =
      GuideSurfaceTestError::attachment{SurfaceAttachmentError::targetNotConfigured{kGuideSurfaceTestKind}};
  const WindowObservationID otherRun = WindowObservationID::random();
  struct Case {
    const char* name;
    Prepare prepare;
    Operation operation;
    std::function<GuideSurfaceTestError(PermissionGuideSurfaceModelTest&)> expected;
  };
  const auto is = [](GuideSurfaceTestError error) { return [error](auto&) { return error; }; };
  const Case cases[] = {
      {"beginning the targeted request again", targeted,
       [](auto& t) { return t.model->beginTarget(t.first, t.snapshotAt(2)).error(); },
       [](auto& t) { return GuideSurfaceTestError(GuideSurfaceTestError::requestReused{t.first}); }},
      {"beginning the failed request again", failed,
       [](auto& t) { return t.model->beginTarget(t.first, t.snapshotAt(2)).error(); },
       [](auto& t) { return GuideSurfaceTestError(GuideSurfaceTestError::requestReused{t.first}); }},
      {"beginning an ended request again", ended,
       [](auto& t) { return t.model->beginTarget(t.first, t.snapshotAt(2)).error(); },
       [](auto& t) { return GuideSurfaceTestError(GuideSurfaceTestError::requestReused{t.first}); }},
      {"a snapshot of another window", targeted,
       [](auto& t) {
         return t.model->updateSnapshot(t.snapshotAt(2, {95, 4410})).error();
       },
       is(GuideSurfaceTestError::targetIdentityChanged{{}, kGuideSurfaceTestWindow, {95, 4410}})},
      {"a snapshot of another observation run", targeted,
       [&](auto& t) {
         WindowSnapshot other = t.snapshotAt(2);
         other.observationID = otherRun;
         return t.model->updateSnapshot(other).error();
       },
       [&](auto& t) {
         return GuideSurfaceTestError(
             GuideSurfaceTestError::observationScopeChanged{t.first, kGuideSurfaceTestWindow, t.run, otherRun});
       }},
      {"an older snapshot", targeted, [](auto& t) { return t.model->updateSnapshot(t.snapshotAt(0)).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(
             GuideSurfaceTestError::snapshotRevisionRegressed{t.first, kGuideSurfaceTestWindow, 1, 0});
       }},
      {"a snapshot while inactive", inactive, [](auto& t) { return t.model->updateSnapshot(t.snapshotAt(1)).error(); },
       is(notConfigured)},
      {"a snapshot while failed", failed, [](auto& t) { return t.model->updateSnapshot(t.snapshotAt(2)).error(); },
       is(notConfigured)},
      {"presenting while inactive", inactive, [](auto& t) { return t.model->present(t.frame).error(); },
       is(notConfigured)},
      {"presenting while failed", failed, [](auto& t) { return t.model->present(t.frame).error(); }, is(notConfigured)},
      {"failing while inactive", inactive, [](auto& t) { return t.model->fail(t.first, t.issue).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(GuideSurfaceTestError::eventNotExpected{GuideSurfaceTestEvent::failure, t.first,
                                                                              PermissionGuideTargetPhase::inactive});
       }},
      {"failing while failed", failed, [](auto& t) { return t.model->fail(t.first, t.issue).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(GuideSurfaceTestError::eventNotExpected{GuideSurfaceTestEvent::failure, t.first,
                                                                              PermissionGuideTargetPhase::failed});
       }},
      {"failing another request", targeted, [](auto& t) { return t.model->fail(t.second, t.issue).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(
             GuideSurfaceTestError::requestMismatch{GuideSurfaceTestEvent::failure, t.first, t.second});
       }},
      {"ending while inactive", inactive, [](auto& t) { return t.model->end(t.first).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(GuideSurfaceTestError::eventNotExpected{GuideSurfaceTestEvent::end, t.first,
                                                                              PermissionGuideTargetPhase::inactive});
       }},
      {"ending another request", failed, [](auto& t) { return t.model->end(t.second).error(); },
       [](auto& t) {
         return GuideSurfaceTestError(
             GuideSurfaceTestError::requestMismatch{GuideSurfaceTestEvent::end, t.first, t.second});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.emplace(surfaceID);
    model->addDirectiveObserver([this] { announcements.push_back("directive"); });
    model->addTargetStateObserver([this] { announcements.push_back("targetState"); });
    c.prepare(*this);
    announcements.clear();
    const GuideSurfaceTestState stateBefore = model->targetState();
    const auto directiveBefore = model->directive();
    const auto retiredBefore = model->retiredRequestIDs();
    const SurfaceCommandCursor cursorBefore = model->commandCursor();
    const auto snapshotBefore = model->snapshot();

    GuideSurfaceTestError error = c.operation(*this);
    GuideSurfaceTestError expected = c.expected(*this);
    if (auto* changed = std::get_if<GuideSurfaceTestError::targetIdentityChanged>(&expected.value))
      changed->requestID = first;
    EXPECT_EQ(error, expected);
    EXPECT_EQ(model->targetState(), stateBefore);
    EXPECT_EQ(model->directive(), directiveBefore);
    EXPECT_EQ(model->retiredRequestIDs(), retiredBefore);
    EXPECT_EQ(model->commandCursor(), cursorBefore);
    EXPECT_EQ(model->snapshot(), snapshotBefore);
    EXPECT_TRUE(announcements.empty());
  }
}

}  // namespace
}  // namespace wayfern
