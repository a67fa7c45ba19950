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

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, ReadsTheSetupAndDecidesWhatMayHappenWithoutTheUser) {
  const std::vector<std::tuple<std::string, ParamsChange, Elicitation>> cases{
      {"user decides, extension installed", [](auto&) {}, expected(kChromeTarget, true, true, false)},
      {"user decides explicitly", [](auto& p) { meta(p)["user_interaction"] = true; },
       expected(kChromeTarget, true, true, false)},
      {"unattended: deadline from arrival", [](auto& p) { meta(p)["user_interaction"] = false; },
       expected(kChromeTarget, false, true, false)},
      {"extension disabled", [](auto& p) { (*meta(p)["extension_installation"].ifObject())["status"] = "disabled"; },
       expected(kChromeTarget, true, true, true)},
      {"extension missing", [](auto& p) { (*meta(p)["extension_installation"].ifObject())["status"] = "missing"; },
       expected(kChromeTarget, true, false, false)},
      {"unattended without extension",
       [](auto& p) {
         (*meta(p)["extension_installation"].ifObject())["status"] = "update_required";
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
  };
  for (const auto& [name, change, elicitation] : cases) {
    auto params = setupParams();
    change(params);
    auto read = Elicitation::read(VadedRequestID::integer(4), VadedJSONValue(params), kReceivedAt);
    ASSERT_TRUE(read.has_value()) << name;
    EXPECT_EQ(*read, elicitation) << name;
  }
}

TEST(AgentRuntimeBrowserConnectionSetupElicitationTest, AnythingElseIsAnInvalidPayload) {
  const auto status = [](auto& p) -> VadedJSONValue& {
    return (*meta(p)["extension_installation"].ifObject())["status"];
  };
  const std::vector<std::pair<std::string, ParamsChange>> changes{
      {"another server", [](auto& p) { p["serverName"] = "other"; }},
      {"url mode", [](auto& p) { p["mode"] = "url"; }},
      {"no meta", [](auto& p) { p.erase("_meta"); }},
      {"meta not an object", [](auto& p) { p["_meta"] = VadedJSONArray{}; }},
      {"another interaction", [](auto& p) { meta(p)["corvane_talvo_interaction_kind"] = "other"; }},
      {"schema version 3", [](auto& p) { meta(p)["schema_version"] = 3; }},
      {"schema version as number", [](auto& p) { meta(p)["schema_version"] = 2.0; }},
      {"schema version as text", [](auto& p) { meta(p)["schema_version"] = "2"; }},
      {"upper-case setup id", [](auto& p) { meta(p)["setup_id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }},
      {"setup id not a uuid", [](auto& p) { meta(p)["setup_id"] = "setup-1"; }},
      {"short digest", [](auto& p) { meta(p)["operation_digest"] = std::string(63, 'a'); }},
      {"upper-case digest", [](auto& p) { meta(p)["connection_inventory_digest"] = std::string(64, 'A'); }},
      {"no target", [](auto& p) { meta(p).erase("target_scope"); }},
      {"unknown target", [](auto& p) { meta(p)["target_scope"] = "window"; }},
      {"another browser", [](auto& p) { meta(p)["source_bundle_identifier"] = "com.google.chrome"; }},
      {"window id zero", [](auto& p) { meta(p)["source_native_window_id"] = 0; }},
      {"window id too large", [](auto& p) { meta(p)["source_native_window_id"] = 4294967296LL; }},
      {"window id as text", [](auto& p) { meta(p)["source_native_window_id"] = "7"; }},
      {"no turn", [](auto& p) { p.erase("turnId"); }},
      {"empty turn", [](auto& p) { p["turnId"] = ""; }},
      {"no installation", [](auto& p) { meta(p).erase("extension_installation"); }},
      {"unknown status", [=](auto& p) { status(p) = "enabled"; }},
      {"status not text", [=](auto& p) { status(p) = 1; }},
      {"user interaction as text", [](auto& p) { meta(p)["user_interaction"] = "no"; }},
  };
  for (const auto& [name, change] : changes) {
    auto params = setupParams();
    change(params);
    EXPECT_EQ(
        Elicitation::read(VadedRequestID::string("r"), VadedJSONValue(params), kReceivedAt),
        std::unexpected(ElicitationFailure{ElicitationFailure::Case::invalidPayload, VadedRequestID::string("r")}))
        << name;
  }
  EXPECT_FALSE(Elicitation::read(VadedRequestID::integer(1), VadedJSONValue(VadedJSONArray{}), kReceivedAt));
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
