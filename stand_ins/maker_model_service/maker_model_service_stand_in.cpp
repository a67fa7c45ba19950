#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

#include "foundation/json/json_text.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {

MakerModelServiceStandIn::MakerModelServiceStandIn(bool tls)
    : server_(std::make_unique<LoopbackHttpsServer>(tls ? std::optional(testServerIdentity()) : std::nullopt,
                                                    [this](const StandInRequest& request) { return answer(request); })) {}

void MakerModelServiceStandIn::script(StandInResponse answer) {
  const std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(answer));
}

StandInResponse MakerModelServiceStandIn::answer(const StandInRequest& request) {
  if (request.method == "POST" && request.target == "/api/v1/search") return search_.answer(request);
  const bool imageRoute = request.target == "/api/v1/images/generations" || request.target == "/api/v1/images/edits";
  if (request.method != "POST" || (request.target != "/llm/v1/responses" && !imageRoute)) {
    return jsonAnswer(404, R"({"error":"not found"})");
  }
  const std::lock_guard lock(mutex_);
  if (scripted_.empty()) return eventStreamAnswer(completedResponseEvents("resp_default"));
  StandInResponse next = std::move(scripted_.front());
  scripted_.pop_front();
  return next;
}

StandInResponse eventStreamAnswer(const std::vector<std::string>& events, std::chrono::milliseconds pause,
                                  StandInStreamEnd end) {
  StandInResponse answer{.status = 200, .headers = {{"Content-Type", "text/event-stream"}}};
  for (const auto& event : events) answer.chunks.push_back({"data: " + event + "\n\n", pause});
  answer.streamEnd = end;
  return answer;
}

StandInResponse jsonAnswer(int status, std::string body) {
  return StandInResponse{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

std::vector<std::string> completedResponseEvents(const std::string& responseID) {
  return {R"({"type":"response.created","response":{"id":")" + responseID + R"("}})",
          R"({"type":"response.output_text.delta","delta":"Hello"})",
          R"({"type":"response.completed","response":{"id":")" + responseID + R"(","status":"completed"}})"};
}

namespace {

std::string jsonStringLiteral(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

}  // namespace

StandInResponse visionRouteAnswer(const std::string& outputItems, const std::string& usage) {
  std::string body = R"({"status":"completed","output":)" + outputItems;
  if (!usage.empty()) body += R"(,"usage":)" + usage;
  return jsonAnswer(200, body + "}");
}

std::string visionRouteMessageItem(const std::string& text) {
  return R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":)" + jsonStringLiteral(text) +
         "}]}";
}

std::string visionRouteFunctionCallItem(const std::string& callID, const std::string& name, const std::string& arguments) {
  return R"({"type":"function_call","call_id":)" + jsonStringLiteral(callID) + R"(,"name":)" + jsonStringLiteral(name) +
         R"(,"arguments":)" + jsonStringLiteral(arguments) + "}";
}

StandInResponse redirectAnswer(int status, std::string location) {
  return StandInResponse{.status = status, .headers = {{"Location", std::move(location)}}, .body = {}};
}

}  // namespace stand_ins
