#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_mcp_elicitation_url_failure.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Elicitation = AgentRuntimeBrowserConnectionSetupElicitation;
using ElicitationFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;
using Target = AgentRuntimeBrowserConnectionSetupTarget;

const foundation::ContinuousClock::time_point kReceivedAt{1000s};
const std::string kSetupID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kOperationDigest(64, 'a');
const std::string kInventoryDigest = std::string(32, '0') + std::string(32, 'f');

VadedJSONObject setupParams() {
  const auto params = foundation::readJson(R"({
    "serverName": "corvane_talvo_browser", "mode": "form", "message": "Connect the browser",
    "requestedSchema": {"type": "object", "properties": {"preparationCompleted": {"type": "boolean"}},
                        "required": ["preparationCompleted"]},
    "threadId": "thread-1", "turnId": "turn-1",
    "_meta": {"corvane_talvo_interaction_kind": "browser_setup", "schema_version": 2,
              "setup_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
              "operation_digest": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
              "connection_inventory_digest": "00000000000000000000000000000000ffffffffffffffffffffffffffffffff",
              "target_scope": "source_chrome", "source_bundle_identifier": "com.google.Chrome",
              "source_native_window_id": 4294967295,
              "extension_installation": {"status": "installed", "profile": "Default", "version": "1.2", "reason": ""}}
  })");
  return *params.value().ifObject();
}

VadedJSONObject& meta(VadedJSONObject& params) { return *params["_meta"].ifObject(); }

using ParamsChange = std::function<void(VadedJSONObject&)>;

Elicitation expected(Target target, bool userInteraction, bool eligible, bool needsEnabling) {
  std::optional<foundation::ContinuousClock::time_point> deadline;
  if (!userInteraction) deadline = kReceivedAt + 120s;
  return {kSetupID,
          kOperationDigest,
          kInventoryDigest,
          std::move(target),
          AgentTurnID::initValidatingAppServerValue("turn-1").value(),
          deadline,
          userInteraction,
          eligible,
          needsEnabling};
}

const Target kChromeTarget{Target::SourceChrome{"com.google.Chrome", 4294967295u}};
const ThreadID kThread = ThreadID::initValidatingAppServerValue("thread-1").value();
const AgentTurnID kTurn = AgentTurnID::initValidatingAppServerValue("turn-1").value();

std::expected<Elicitation, ElicitationFailure> readSetup(const VadedJSONObject& params,
                                                          foundation::ContinuousClock::time_point now = kReceivedAt) {
  return Elicitation::read(VadedRequestID::string("r"), VadedJSONValue(params), kThread, kTurn, kReceivedAt, now);
}

VadedJSONValue& installation(VadedJSONObject& params, std::string_view name) {
  return (*meta(params)["extension_installation"].ifObject())[std::string(name)];
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, ReadsTheSetupAndDecidesWhatMayHappenWithoutTheUser) {
  const std::vector<std::tuple<std::string, ParamsChange, Elicitation>> cases{
      {"user decides, extension installed", [](auto&) {}, expected(kChromeTarget, true, true, false)},
      {"user decides explicitly", [](auto& p) { meta(p)["user_interaction"] = true; },
       expected(kChromeTarget, true, true, false)},
      {"unattended: deadline from arrival", [](auto& p) { meta(p)["user_interaction"] = false; },
       expected(kChromeTarget, false, true, false)},
      {"extension disabled", [](auto& p) { installation(p, "status") = "disabled"; },
       expected(kChromeTarget, true, true, true)},
      {"extension missing", [](auto& p) { installation(p, "status") = "missing"; },
       expected(kChromeTarget, true, false, false)},
      {"unattended without extension",
       [](auto& p) {
         installation(p, "status") = "update_required";
         meta(p)["user_interaction"] = false;
       },
       expected(kChromeTarget, false, true, false)},
      {"general target with the user",
       [](auto& p) {
         meta(p)["target_scope"] = "general";
         meta(p).erase("source_bundle_identifier");
         meta(p).erase("source_native_window_id");
       },
       expected(Target{Target::General{}}, true, false, false)},
      {"testing browser, smallest window id",
       [](auto& p) {
         meta(p)["source_bundle_identifier"] = "com.google.chrome.for.testing";
         meta(p)["source_native_window_id"] = 1;
       },
       expected(Target{Target::SourceChrome{"com.google.chrome.for.testing", 1}}, true, true, false)},
      {"message of 2048 bytes", [](auto& p) { p["message"] = std::string(2048, 'm'); },
       expected(kChromeTarget, true, true, false)},
      {"installation reason of 4096 bytes", [](auto& p) { installation(p, "reason") = std::string(4096, 'r'); },
       expected(kChromeTarget, true, true, false)},
  };
  for (const auto& [name, change, elicitation] : cases) {
    auto params = setupParams();
    change(params);
    auto read = readSetup(params);
    ASSERT_TRUE(read.has_value()) << name << ": " << read.error().plainText();
    EXPECT_EQ(*read, elicitation) << name;
  }
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, AnythingElseIsAnInvalidPayload) {
  const std::vector<std::pair<std::string, ParamsChange>> changes{
      {"another server", [](auto& p) { p["serverName"] = "other"; }},
      {"an extra params key", [](auto& p) { p["url"] = "https://example.com"; }},
      {"a params key missing", [](auto& p) { p.erase("message"); }},
      {"another thread", [](auto& p) { p["threadId"] = "thread-2"; }},
      {"another turn", [](auto& p) { p["turnId"] = "turn-2"; }},
      {"url mode", [](auto& p) { p["mode"] = "url"; }},
      {"empty message", [](auto& p) { p["message"] = ""; }},
      {"message of 2049 bytes", [](auto& p) { p["message"] = std::string(2049, 'm'); }},
      {"schema with another property",
       [](auto& p) { (*p["requestedSchema"].ifObject())["required"] = VadedJSONArray{VadedJSONValue("other")}; }},
      {"schema with an extra key", [](auto& p) { (*p["requestedSchema"].ifObject())["title"] = "t"; }},
      {"meta not an object", [](auto& p) { p["_meta"] = VadedJSONArray{}; }},
      {"another interaction", [](auto& p) { meta(p)["corvane_talvo_interaction_kind"] = "other"; }},
      {"schema version 3", [](auto& p) { meta(p)["schema_version"] = 3; }},
      {"schema version as number", [](auto& p) { meta(p)["schema_version"] = 2.0; }},
      {"schema version as text", [](auto& p) { meta(p)["schema_version"] = "2"; }},
      {"upper-case setup id", [](auto& p) { meta(p)["setup_id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }},
      {"setup id not a uuid", [](auto& p) { meta(p)["setup_id"] = "setup-1"; }},
      {"short digest", [](auto& p) { meta(p)["operation_digest"] = std::string(63, 'a'); }},
      {"long digest", [](auto& p) { meta(p)["operation_digest"] = std::string(65, 'a'); }},
      {"one upper-case digest letter", [](auto& p) { meta(p)["connection_inventory_digest"] = "A" + std::string(63, 'a'); }},
      {"no target", [](auto& p) { meta(p).erase("target_scope"); }},
      {"unknown target", [](auto& p) { meta(p)["target_scope"] = "window"; }},
      {"general target with a source key", [](auto& p) { meta(p)["target_scope"] = "general"; }},
      {"an extra meta key", [](auto& p) { meta(p)["note"] = "x"; }},
      {"another browser", [](auto& p) { meta(p)["source_bundle_identifier"] = "com.google.chrome"; }},
      {"window id zero", [](auto& p) { meta(p)["source_native_window_id"] = 0; }},
      {"window id too large", [](auto& p) { meta(p)["source_native_window_id"] = 4294967296LL; }},
      {"window id as text", [](auto& p) { meta(p)["source_native_window_id"] = "7"; }},
      {"no installation", [](auto& p) { meta(p).erase("extension_installation"); }},
      {"installation with an extra key", [](auto& p) { installation(p, "channel") = "beta"; }},
      {"unknown status", [](auto& p) { installation(p, "status") = "enabled"; }},
      {"status not text", [](auto& p) { installation(p, "status") = 1; }},
      {"numeric version", [](auto& p) { installation(p, "version") = 12; }},
      {"reason of 4097 bytes", [](auto& p) { installation(p, "reason") = std::string(4097, 'r'); }},
      {"user interaction as text", [](auto& p) { meta(p)["user_interaction"] = "no"; }},
  };
  for (const auto& [name, change] : changes) {
    auto params = setupParams();
    change(params);
    EXPECT_EQ(readSetup(params),
              std::unexpected(ElicitationFailure{ElicitationFailure::Case::invalidPayload, VadedRequestID::string("r")}))
        << name;
  }
  EXPECT_FALSE(Elicitation::read(VadedRequestID::integer(1), std::nullopt, kThread, kTurn, kReceivedAt, kReceivedAt));
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, AnUnattendedSetupMustBeReadWithinItsWindow) {
  auto params = setupParams();
  meta(params)["user_interaction"] = false;
  EXPECT_TRUE(readSetup(params, kReceivedAt + 119s).has_value());
  EXPECT_EQ(readSetup(params, kReceivedAt + 120s),
            std::unexpected(
                ElicitationFailure{ElicitationFailure::Case::replyDeadlineExceeded, VadedRequestID::string("r")}));
  // The user's own setup has no deadline.
  EXPECT_TRUE(readSetup(setupParams(), kReceivedAt + 24h).has_value());
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, LowercaseHexTextAndEarlierInstants) {
  EXPECT_FALSE(hasNonLowercaseHexCharacter(""));
  EXPECT_FALSE(hasNonLowercaseHexCharacter("0123456789abcdef"));
  for (std::string_view text : {"A", "g", "0x1", " a", "\xC3\xA9"}) EXPECT_TRUE(hasNonLowercaseHexCharacter(text)) << text;
  EXPECT_EQ(earlierInstant(kReceivedAt, kReceivedAt + 1s), kReceivedAt);
  EXPECT_EQ(earlierInstant(kReceivedAt + 1s, kReceivedAt), kReceivedAt);
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, FailuresNameTheirRequest) {
  EXPECT_EQ(
      (ElicitationFailure{ElicitationFailure::Case::replyDeadlineExceeded, VadedRequestID::integer(7)}).qualifiedText(),
      "Wayfern.AgentRuntimeBrowserConnectionSetupElicitationFailure.replyDeadlineExceeded("
      "Wayfern.VadedRequestID.integer(7))");
  EXPECT_EQ((AgentRuntimeMcpElicitationURLFailure{AgentRuntimeMcpElicitationURLFailure::Case::identityMismatch,
                                                  VadedRequestID::string("a")})
                .plainText(),
            "identityMismatch(Wayfern.VadedRequestID.string(\"a\"))");
}

}  // namespace
}  // namespace wayfern
