#include <gtest/gtest.h>

#include "app/account/vodidud_connection/vodidud_connection_failure.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/signin_status/vodidud_login_snapshot.hpp"

namespace wayfern {
namespace {

using Failure = VodiDUDConnectionFailure;
using ConnectionCase = VodiDUDConnectionFailure::Case;

TEST(VodiDUDConnectionFailureTest, CanonicalCodes) {
  const std::pair<Failure, const char*> cases[] = {
      {Failure::helperFailed("loginTimedOut"), "loginTimedOut"},
      {Failure::helperFailed("loginStartFailed"), "loginFailed"},
      {Failure::helperFailed("refreshFailed"), "refreshFailed"},
      {Failure::helperFailed("credentialDeleteFailed"), "keychainUnavailable"},
      {Failure::helperFailed("workspaceRouteUnsupported"), "workspaceRouteUnsupported"},
      {Failure::helperFailed(""), "helperFailed"},
      {Failure::helperFailed("LoginFailed"), "helperFailed"},
      {Failure::helperFailed("processExited"), "helperFailed"},
      {Failure::keychain(-25308), "keychainUnavailable"},
      {Failure::relay("credentialSynchronizationFailed"), "relaySynchronizationFailed"},
      {Failure::settings("unavailable"), "settingsUnavailable"},
      {Failure::of(ConnectionCase::timedOut), "outcomeUnknown"},
      {Failure::of(ConnectionCase::pipeFailed), "outcomeUnknown"},
      {Failure::of(ConnectionCase::protocolInvalid), "outcomeUnknown"},
      {Failure::of(ConnectionCase::terminationUnknown), "outcomeUnknown"},
      {Failure::of(ConnectionCase::credentialInvalid), "credentialUnavailable"},
      {Failure::of(ConnectionCase::runtimeUnavailable), "runtimeUnavailable"},
      {Failure::of(ConnectionCase::browserOpenFailed), "browserOpenFailed"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.canonicalCode(), code) << failure.describe();
  EXPECT_EQ(Failure::keychain(-25293).describe(), "keychain(-25293)");
}

TEST(VodiDUDLoginSnapshotTest, ReadsStatusLines) {
  VodiDUDLoginSnapshot connected;
  connected.state = "connected";
  connected.accountID = "acc-1";
  VodiDUDRateLimit::Window percentOnly;
  percentOnly.used_percent = 12.5;
  VodiDUDRateLimit::Window withoutPercent;
  withoutPercent.window_minutes = 300;
  withoutPercent.resets_at = 1.7e9;
  const auto withLimits = [&connected](VodiDUDRateLimit::Window primary) {
    VodiDUDRateLimit limit;
    limit.primary = primary;
    VodiDUDLoginSnapshot snapshot = connected;
    snapshot.rateLimits = std::vector{limit};
    return snapshot;
  };
  const std::pair<const char*, std::optional<VodiDUDLoginSnapshot>> cases[] = {
      {R"({"state":"connected","accountID":"acc-1","email":null})", connected},
      {R"({"state":"connected","accountID":"acc-1","extra":[1]})", connected},
      {R"({"accountID":"acc-1"})", std::nullopt},
      {R"({"state":7})", std::nullopt},
      {R"()", std::nullopt},
      {R"({"state":"connected","accountID":"acc-1","rateLimits":[{"primary":{"used_percent":12.5}}]})",
       withLimits(percentOnly)},
      // The program writes null for a percentage it cannot tell: the window stays, without it.
      {R"({"state":"connected","accountID":"acc-1","rateLimits":[{"primary":{"used_percent":null,"window_minutes":300,"resets_at":1.7e9}}]})",
       withLimits(withoutPercent)},
      {R"({"state":"connected","accountID":"acc-1","rateLimits":[{"primary":{"window_minutes":300,"resets_at":1.7e9}}]})",
       withLimits(withoutPercent)},
      {R"({"state":"connected","rateLimits":[{"primary":{"used_percent":"12"}}]})", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(readVodiDUDLoginSnapshot(line), expected) << line;

  VodiDUDLoginSnapshot failed;
  failed.state = "failed";
  VodiDUDLoginSnapshot failedWithEmptyCode = failed;
  failedWithEmptyCode.code = "";
  EXPECT_NE(failed, failedWithEmptyCode);
}

TEST(VodiDUDLoginSnapshotTest, WritesOnlyWhatIsPresent) {
  VodiDUDRateLimit::Window window;
  window.window_minutes = 60;
  VodiDUDRateLimit limit;
  limit.limit_id = "vaded";
  limit.primary = window;
  VodiDUDLoginSnapshot snapshot;
  snapshot.state = "connected";
  snapshot.accountID = "acc-1";
  snapshot.expiresAt = 4102444800;
  snapshot.rateLimits = std::vector{limit};
  EXPECT_EQ(foundation::writeJson(toJSON(snapshot)).value(),
            R"({"accountID":"acc-1","expiresAt":4102444800.0,"rateLimits":[{"limit_id":"vaded","primary":{"window_minutes":60}}],"state":"connected"})");
  EXPECT_EQ(readVodiDUDLoginSnapshot(foundation::writeJson(toJSON(snapshot)).value()), snapshot);
}

}  // namespace
}  // namespace wayfern
