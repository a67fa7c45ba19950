#include "app/shared_values/surface_attachment_error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wayfern {
namespace {

TEST(AttachedSurfaceSnapshotCheck, ComparesWindowThenObservationThenRevisionButNotGeometryRevision) {
  using Error = SurfaceAttachmentError;
  constexpr auto kind = AttachedSurfaceKind::permissionGuide;
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID::random(), {812, 4410});
  snapshot.revision = 4;
  snapshot.geometryRevision = {3};
  const WindowSnapshotToken token = WindowSnapshotToken::of(snapshot);
  const WindowObservationID otherRun = WindowObservationID::random();
  struct Case {
    const char* name;
    std::function<void(WindowSnapshot&)> change;
    std::optional<Error> refusal;
  };
  const Case cases[] = {
      {"the same snapshot", [](WindowSnapshot&) {}, std::nullopt},
      {"another geometry revision", [](WindowSnapshot& s) { s.geometryRevision = {9}; }, std::nullopt},
      {"another window, run and revision",
       [&](WindowSnapshot& s) {
         s.identity = {95, 4410};
         s.observationID = otherRun;
         s.revision = 1;
       },
       Error::targetIdentityMismatch{kind, {812, 4410}, {95, 4410}}},
      {"another run and revision",
       [&](WindowSnapshot& s) {
         s.observationID = otherRun;
         s.revision = 1;
       },
       Error::observationScopeMismatch{kind, {812, 4410}, token.observationID, otherRun}},
      {"a newer revision", [](WindowSnapshot& s) { s.revision = 5; },
       Error::snapshotRevisionMismatch{kind, {812, 4410}, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot changed = snapshot;
    c.change(changed);
    auto checked = checkAttachedSurfaceSnapshot(kind, token, changed);
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

// The smallest directive target: its context and token are whatever a case sets.
struct RuleTarget {
  static constexpr AttachedSurfaceKind attachedSurfaceKind = AttachedSurfaceKind::mascot;
  SurfaceTargetContextID context;
  WindowSnapshotToken snapshotToken;
  SurfaceTargetContextID targetContextID() const { return context; }
  friend bool operator==(const RuleTarget&, const RuleTarget&) = default;
};

TEST(SurfaceAttachmentRule, StopsAtTheFirstFailingStepInTheRuleOrder) {
  using Error = SurfaceAttachmentError;
  constexpr auto kind = AttachedSurfaceKind::mascot;
  const SurfaceID own = SurfaceID::random();
  const SurfaceID other = SurfaceID::random();
  const SurfaceTargetContextID context{foundation::Uuid::random(), foundation::Uuid::random()};
  const SurfaceTargetContextID otherActivation{context.ownerID, foundation::Uuid::random()};
  const WindowObservationID run = WindowObservationID::random();
  const WindowObservationID otherRun = WindowObservationID::random();
  const RuleTarget configured{context, {run, {812, 4410}, 4, {3}}};
  const SurfaceDirective<RuleTarget> fitting{own, {own, 9}, configured, SurfaceVisibility::visible{}, {}, {}, {}};
  struct Case {
    const char* name;
    std::function<void(SurfaceDirective<RuleTarget>&)> change;
    std::optional<Error> refusal;
  };
  const Case cases[] = {
      {"the configured target", [](auto&) {}, std::nullopt},
      {"another geometry revision, layer and visibility",
       [](auto& d) {
         d.target.snapshotToken.geometryRevision = {8};
         d.layer = SurfaceLayerIntent::fullscreenOverlay;
         d.visibility = SurfaceVisibility::hidden{SurfaceHiddenReason::overlayOccluded};
       },
       std::nullopt},
      {"numbered for another surface, and for another surface itself",
       [&](auto& d) {
         d.surfaceID = other;
         d.commandID = {own, 9};
       },
       Error::directiveCommandMismatch{kind, other, {own, 9}}},
      {"for another surface",
       [&](auto& d) {
         d.surfaceID = other;
         d.commandID = {other, 9};
         d.target.context = otherActivation;
       },
       Error::directiveSurfaceMismatch{kind, own, other}},
      {"another activation of the same owner",
       [&](auto& d) {
         d.target.context = otherActivation;
         d.target.snapshotToken.identity = {95, 4410};
       },
       Error::directiveContextMismatch{kind, context, otherActivation}},
      {"another process with the same window number",
       [&](auto& d) {
         d.target.snapshotToken.identity = {812, 4411};
         d.target.snapshotToken.observationID = otherRun;
       },
       Error::targetIdentityMismatch{kind, {812, 4410}, {812, 4411}}},
      {"another observation run", [&](auto& d) { d.target.snapshotToken.observationID = otherRun; },
       Error::observationScopeMismatch{kind, {812, 4410}, run, otherRun}},
      {"a newer snapshot revision", [](auto& d) { d.target.snapshotToken.revision = 5; },
       Error::snapshotRevisionMismatch{kind, {812, 4410}, 4, 5}},
      {"an older snapshot revision", [](auto& d) { d.target.snapshotToken.revision = 3; },
       Error::snapshotRevisionMismatch{kind, {812, 4410}, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceDirective<RuleTarget> directive = fitting;
    c.change(directive);
    auto checked = validateAttachment(directive, own, configured);
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

}  // namespace
}  // namespace wayfern
