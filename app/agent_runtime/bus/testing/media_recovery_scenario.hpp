#pragma once
// Stand-in actions and rules of thread-1's turns for the media-recovery scenarios: turn and
// compaction-item notifications, a turn the model service refuses for its media, and a thread the
// runtime reports idle with nothing queued.
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

// A "turn/started" or "turn/completed" action of thread-1.
inline std::string threadOneTurnAction(std::string_view method, std::string_view turn, std::string_view status) {
  return R"({"op": "notify", "method": ")" + std::string(method) + R"(", "params": {"threadId": "thread-1", "turn": {"id": ")" +
         std::string(turn) + R"(", "status": ")" + std::string(status) + R"("}}})";
}

// An "item/started" or "item/completed" action of a contextCompaction item of thread-1's `turn`.
inline std::string threadOneCompactionItemAction(std::string_view method, std::string_view turn) {
  return R"({"op": "notify", "method": ")" + std::string(method) + R"(", "params": {"threadId": "thread-1", "turnId": ")" +
         std::string(turn) + R"(", "item": {"id": "i-1", "type": "contextCompaction"}}})";
}

// The next "turn/start" answered with `turn`, which then fails: the model service refused its media.
inline std::string mediaRefusedTurnRule(std::string_view turn) {
  const auto serviceError = std::string(R"({"error": {"type": "invalid_request_error", "code": "validation_error",)") +
                            R"( "message": "media inputs exceed the encoded media budget after processing"}})";
  const VadedJSONValue completed(VadedJSONObject{
      {"threadId", "thread-1"},
      {"turn", VadedJSONObject{{"id", std::string(turn)}, {"status", "failed"}, {"error", VadedJSONObject{{"message", serviceError}}}}}});
  return R"({"on": "request", "method": "turn/start", "times": 1, "do": [
    {"op": "respond", "result": {"turn": {"id": ")" + std::string(turn) + R"(", "status": "inProgress"}}},)" +
         threadOneTurnAction("turn/started", turn, "inProgress") +
         R"(, {"op": "notify", "method": "turn/completed", "params": )" + foundation::writeJson(completed).value() + "}]}";
}

// Rules: thread-1 has nothing queued and is idle.
inline constexpr std::string_view kThreadOneIdleRules = R"(
  {"on": "request", "method": "thread/queue/list", "do": [{"op": "respond", "result": {"data": [], "nextCursor": null}}]},
  {"on": "request", "method": "thread/read", "do": [{"op": "respond", "result": {"thread": {"id": "thread-1", "status": {"type": "idle"}}}}]})";

// A rule: "thread/compact/start" is accepted and compacts in turn-c, which completes.
inline std::string compactionRule() {
  return R"({"on": "request", "method": "thread/compact/start", "do": [{"op": "respond", "result": {}},)" +
         threadOneTurnAction("turn/started", "turn-c", "inProgress") + "," +
         threadOneCompactionItemAction("item/started", "turn-c") + "," +
         threadOneCompactionItemAction("item/completed", "turn-c") + "," +
         threadOneTurnAction("turn/completed", "turn-c", "completed") + "]}";
}

// A rule: the continuation "turn/start" runs as turn-k to its end.
inline std::string continuationRule() {
  return R"({"on": "request", "method": "turn/start", "do": [{"op": "respond", "result": {"turn": {"id": "turn-k", "status": "inProgress"}}},)" +
         threadOneTurnAction("turn/started", "turn-k", "inProgress") + "," +
         threadOneTurnAction("turn/completed", "turn-k", "completed") + "]}";
}

}  // namespace wayfern::testing
