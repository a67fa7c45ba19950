#include "app/shared_values/wayfern_update_values.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

const WayfernAvailableUpdate kUpdate{"2.1.0", "2100"};

TEST(WayfernUpdateValues, AvailableUpdatesCompareBothFields) {
  EXPECT_EQ(kUpdate, (WayfernAvailableUpdate{"2.1.0", "2100"}));
  EXPECT_NE(kUpdate, (WayfernAvailableUpdate{"2.1.0", "2101"}));
  EXPECT_NE(kUpdate, (WayfernAvailableUpdate{"2.1.1", "2100"}));
}

TEST(WayfernUpdateValues, FailuresAreEqualOnlyInTheSameCaseWithEqualPayloads) {
  using F = WayfernUpdateFailure;
  EXPECT_EQ((F{F::checkFailed{-1009, "offline"}}), (F{F::checkFailed{-1009, "offline"}}));
  EXPECT_NE((F{F::checkFailed{-1009, "offline"}}), (F{F::checkFailed{-1001, "offline"}}));
  // Same text in different cases.
  EXPECT_NE((F{F::configuration{"2.1.0"}}), (F{F::updateIsInformationOnly{"2.1.0"}}));
  EXPECT_NE((F{F::noAvailableUpdate{}}), (F{F::installationSessionInProgress{}}));
}

TEST(WayfernUpdateValues, EventsAndPhasesCompareCaseAndPayload) {
  const system_clock::time_point checkedAt = system_clock::now();
  const WayfernUpdateFailure failure{WayfernUpdateFailure::installationSessionInProgress{}};

  using E = WayfernUpdateEvent;
  EXPECT_EQ((E{E::upToDate{checkedAt}}), (E{E::upToDate{checkedAt}}));
  EXPECT_NE((E{E::upToDate{checkedAt}}), (E{E::upToDate{checkedAt + seconds(1)}}));
  EXPECT_NE((E{E::failed{failure}}), (E{E::retryableFailure{kUpdate, failure}}));
  EXPECT_NE((E{E::requiresApplicationsFolder{}}), (E{E::requiresApplicationsFolder{"Move the application"}}));

  using P = WayfernUpdatePhase;
  EXPECT_NE((P{P::available{kUpdate}}), (P{P::installing{kUpdate}}));
  EXPECT_EQ((P{P::retryableFailure{kUpdate, failure}}), (P{P::retryableFailure{kUpdate, failure}}));
}

TEST(WayfernUpdateValues, APhaseStartsIdle) {
  EXPECT_TRUE(std::holds_alternative<WayfernUpdatePhase::idle>(WayfernUpdatePhase{}.value));
}

}  // namespace
}  // namespace wayfern
