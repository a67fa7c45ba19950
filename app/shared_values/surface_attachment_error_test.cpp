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

}  // namespace
}  // namespace wayfern
