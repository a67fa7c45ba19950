#include "app/windows/observation_model/window_snapshot_reducer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace {

using testing::batchOf;
using testing::evidenceOf;
using testing::geometryAt;
using testing::observationOf;
using Source = WindowEvidenceSource;
using Kind = WindowObservedFactKind;
using Fact = WindowObservedFact;
using Reason = WindowSourceUnavailabilityReason;
using Error = WindowSnapshotReductionError;
using GeometryFact = WindowFact<WindowGeometry>;

const WindowIdentity kWindow{42, 1001};

class WindowSnapshotReducerTest : public ::testing::Test {
 protected:
  WindowSnapshot reduced(const WindowSnapshot& snapshot, std::vector<WindowObservation> observations) {
    auto next = reducer.reduce(snapshot, batchOf(std::move(observations)));
    EXPECT_TRUE(next);
    return next.value_or(snapshot);
  }
  Error refused(const WindowSnapshot& snapshot, std::vector<WindowObservation> observations) {
    auto next = reducer.reduce(snapshot, batchOf(std::move(observations)));
    EXPECT_FALSE(next);
    return next ? Error(Error::revisionOverflow{}) : next.error();
  }
  WindowObservation geometryFrom(const WindowGeometry& geometry, const WindowEvidence& evidence) {
    return observationOf(kWindow, Fact::geometry{geometry}, evidence);
  }
  WindowObservation unavailableFrom(Kind kind, Source source, Reason reason, const WindowEvidence& evidence,
                                    std::vector<WindowEvidence> supporting = {}) {
    return observationOf(kWindow, Fact::unavailable{kind, source, std::move(reason)}, evidence, std::move(supporting));
  }

  WindowSnapshotReducer reducer;
  WindowSnapshot initial = WindowSnapshot::initial(WindowObservationID::random(), kWindow);
  WindowGeometry a = geometryAt(100, 100);
  WindowGeometry b = geometryAt(300, 100);
  WindowEvidence accessibility = evidenceOf(Source::accessibility);
  WindowEvidence windowServer = evidenceOf(Source::windowServer, WindowEvidenceReliability::provisional);
};

TEST_F(WindowSnapshotReducerTest, ABatchAdvancesTheRevisionByOne) {
  const WindowSnapshot next =
      reduced(initial, {geometryFrom(a, windowServer),
                        observationOf(kWindow, Fact::visibility{WindowVisibility::orderedOnScreen}, windowServer)});
  EXPECT_EQ(next.revision, 1u);
  EXPECT_EQ(next.geometryRevision, WindowGeometryRevision{1});
  EXPECT_EQ(next.geometry, GeometryFact(GeometryFact::known{{a, {windowServer}}}));
  EXPECT_EQ(next.visibility, WindowFact<WindowVisibility>(WindowFact<WindowVisibility>::known{
                                 {WindowVisibility::orderedOnScreen, {windowServer}}}));
  EXPECT_EQ(next.lifecycle, WindowFact<WindowLifecycle>::notObserved());
  EXPECT_EQ(initial.revision, 0u);  // the input is left as it was

  const WindowSnapshot lifecycleOnly =
      reduced(next, {observationOf(kWindow, Fact::lifecycle{WindowLifecycle::live}, accessibility)});
  EXPECT_EQ(lifecycleOnly.revision, 2u);
  EXPECT_EQ(lifecycleOnly.geometryRevision, WindowGeometryRevision{1});
}

TEST_F(WindowSnapshotReducerTest, TheSameGeometryAgainReplacesTheSourcesClaimAndStillMovesTheGeometryRevision) {
  const WindowSnapshot first = reduced(initial, {geometryFrom(a, windowServer)});
  const WindowEvidence again = evidenceOf(Source::windowServer);
  const WindowSnapshot second = reduced(first, {geometryFrom(a, again)});
  EXPECT_EQ(second.geometry, GeometryFact(GeometryFact::known{{a, {again}}}));
  EXPECT_EQ(second.geometryRevision, WindowGeometryRevision{2});
}

TEST_F(WindowSnapshotReducerTest, DisagreeingSourcesConflictUntilTheyAgree) {
  const WindowSnapshot known = reduced(initial, {geometryFrom(a, accessibility)});
  const WindowSnapshot conflicted = reduced(known, {geometryFrom(b, windowServer)});
  EXPECT_EQ(conflicted.geometry, GeometryFact(GeometryFact::conflicted{{{a, {accessibility}}, {b, {windowServer}}}}));
  const WindowEvidence agreeing = evidenceOf(Source::windowServer);
  const WindowSnapshot settled = reduced(conflicted, {geometryFrom(a, agreeing)});
  EXPECT_EQ(settled.geometry, GeometryFact(GeometryFact::known{{a, {accessibility, agreeing}}}));
}

TEST_F(WindowSnapshotReducerTest, ABundleReplacesTheClaimsOfAllItsSources) {
  const WindowSnapshot conflicted =
      reduced(reduced(initial, {geometryFrom(a, accessibility)}), {geometryFrom(b, windowServer)});
  const WindowEvidence primary = evidenceOf(Source::accessibility);
  const WindowEvidence supporting = evidenceOf(Source::windowServer);
  const WindowGeometry c = geometryAt(500, 100);
  const WindowSnapshot next = reduced(conflicted, {observationOf(kWindow, Fact::geometry{c}, primary, {supporting})});
  EXPECT_EQ(next.geometry, GeometryFact(GeometryFact::known{{c, {primary, supporting}}}));
}

TEST_F(WindowSnapshotReducerTest, WithdrawingASourceLeavesWhatOthersVouchFor) {
  const Reason ended = Reason::observationStreamEnded{Source::windowServer};
  const WindowSnapshot both =
      reduced(reduced(initial, {geometryFrom(a, accessibility)}), {geometryFrom(a, windowServer)});
  const WindowEvidence withdrawal = evidenceOf(Source::windowServer);
  const WindowSnapshot withdrawn =
      reduced(both, {unavailableFrom(Kind::geometry, Source::windowServer, ended, withdrawal)});
  EXPECT_EQ(withdrawn.geometry, GeometryFact(GeometryFact::known{{a, {accessibility}}}));

  const WindowSnapshot onlyWindowServer = reduced(initial, {geometryFrom(a, windowServer)});
  const WindowSnapshot gone =
      reduced(onlyWindowServer, {unavailableFrom(Kind::geometry, Source::windowServer, ended, withdrawal)});
  EXPECT_EQ(gone.geometry,
            GeometryFact(GeometryFact::unavailable{
                WindowFactUnavailableReason::sourceUnavailable{Source::windowServer, ended}, {withdrawal}}));
  EXPECT_EQ(gone.revision, 2u);
  EXPECT_EQ(gone.geometryRevision, WindowGeometryRevision{1});

  // A value observed into an unavailable fact is known by the incoming evidence alone.
  const WindowSnapshot back = reduced(gone, {geometryFrom(b, accessibility)});
  EXPECT_EQ(back.geometry, GeometryFact(GeometryFact::known{{b, {accessibility}}}));
}

TEST_F(WindowSnapshotReducerTest, UnavailableFactsAreCheckedInOrder) {
  using WindowServerField = WindowServerRecordField;
  const Reason onScreenField = Reason::windowServerFieldUnavailable{WindowServerField::isOnScreen};
  const WindowSnapshot visible =
      reduced(initial, {observationOf(kWindow, Fact::visibility{WindowVisibility::orderedOnScreen}, windowServer)});
  const WindowEvidence withdrawal = evidenceOf(Source::windowServer);
  const WindowSnapshot hidden =
      reduced(visible, {unavailableFrom(Kind::visibility, Source::windowServer, onScreenField, withdrawal)});
  EXPECT_TRUE(std::holds_alternative<WindowFact<WindowVisibility>::unavailable>(hidden.visibility.value));

  const Reason boundsField = Reason::windowServerFieldUnavailable{WindowServerField::bounds};
  for (const Kind kind : foundation::allCases<Kind>()) {
    SCOPED_TRACE(foundation::caseName(kind));
    EXPECT_EQ(refused(initial, {unavailableFrom(kind, Source::windowServer, boundsField, withdrawal)}),
              Error(Error::sourceUnavailabilityFactMismatch{kind, boundsField}));
  }
  // The reason's source is looked at before the kind.
  EXPECT_EQ(refused(initial, {unavailableFrom(Kind::geometry, Source::accessibility,
                                              Reason::windowServerRecordMissing{}, accessibility)}),
            Error(Error::sourceUnavailabilityReasonMismatch{Source::accessibility, Source::windowServer}));
  EXPECT_EQ(refused(initial,
                    {unavailableFrom(Kind::geometry, Source::windowServer, Reason::windowServerRecordMissing{},
                                     withdrawal, {evidenceOf(Source::accessibility), evidenceOf(Source::workspace)})}),
            Error(Error::sourceUnavailabilityEvidenceMismatch{
                Source::windowServer, {Source::windowServer, Source::accessibility, Source::workspace}}));
  EXPECT_EQ(refused(initial, {unavailableFrom(Kind::geometry, Source::windowServer, Reason::windowServerRecordMissing{},
                                              accessibility)}),
            Error(Error::sourceUnavailabilityEvidenceMismatch{Source::windowServer, {Source::accessibility}}));
}

TEST_F(WindowSnapshotReducerTest, AFailingObservationRefusesTheWholeBatch) {
  const WindowIdentity other{43, 1001};
  EXPECT_EQ(refused(initial, {geometryFrom(a, windowServer),
                              observationOf(other, Fact::lifecycle{WindowLifecycle::live}, windowServer)}),
            Error(Error::identityMismatch{kWindow, other}));

  WindowSnapshot last = initial;
  last.revision = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(refused(last, {observationOf(other, Fact::lifecycle{WindowLifecycle::live}, windowServer)}),
            Error(Error::revisionOverflow{kWindow}));
}

}  // namespace
}  // namespace wayfern
