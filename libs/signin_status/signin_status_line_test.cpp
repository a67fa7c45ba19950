// The two ends of the sign-in program's output against each other: every record the program writes is a
// line the application reads as the same status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/signin_status/status_record.hpp"
#include "libs/signin_status/vodidud_login_snapshot.hpp"

namespace wayfern {
namespace {

namespace program = corvane_talvo_vodidud_login;
using foundation::JsonArray;
using foundation::JsonObject;

VodiDUDLoginSnapshot snapshotOf(std::string state) {
  VodiDUDLoginSnapshot snapshot;
  snapshot.state = std::move(state);
  return snapshot;
}

TEST(SignInStatusLineTest, TheApplicationReadsEveryRecordTheProgramWrites) {
  VodiDUDLoginSnapshot authorizing = snapshotOf("authorizing");
  authorizing.authorizationURL = "https://auth.example.invalid/authorize?state=1";

  VodiDUDLoginSnapshot connected = snapshotOf("connected");
  connected.accountID = "account-1";
  connected.email = "person@example.invalid";
  connected.plan = "plus";
  connected.expiresAt = 1'900'000'000;
  VodiDUDRateLimit limit;
  limit.limit_id = "weekly";
  limit.primary = VodiDUDRateLimit::Window{12.5, 10'080, 1.9e9};
  connected.rateLimits = std::vector{limit};

  VodiDUDLoginSnapshot failed = snapshotOf("failed");
  failed.code = "loginTimedOut";

  const JsonArray rateLimits{JsonObject{
      {"limit_id", "weekly"},
      {"primary", JsonObject{{"used_percent", 12.5}, {"window_minutes", 10'080}, {"resets_at", 1.9e9}}}}};
  struct Case {
    std::string name;
    program::StatusRecord record;
    VodiDUDLoginSnapshot expected;
  };
  const std::vector<Case> cases = {
      {"authorizing", program::Authorizing{*authorizing.authorizationURL}, authorizing},
      {"connected", program::Connected{"account-1", "person@example.invalid", 1'900'000'000, "plus", rateLimits},
       connected},
      {"not connected", program::NotConnected{}, snapshotOf("notConnected")},
      {"failed", program::Failed{program::FailureCode::loginTimedOut}, failed},
  };
  for (const auto& [name, record, expected] : cases) {
    SCOPED_TRACE(name);
    std::string line = program::status_line(record);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();

    EXPECT_EQ(readVodiDUDLoginSnapshot(line), expected) << line;
  }
}

}  // namespace
}  // namespace wayfern
