#pragma once
// The maker's model service as the relay reaches it: HTTPS on the loopback interface with the test
// certificate authority's certificate, answering "/llm/v1/responses" and the image routes
// "/api/v1/images/generations" and "/api/v1/images/edits" with the answers a test scripts
// (JSON, event streams, business-code bodies, slow, hanging or dropped streams), in order, and keeping
// every request it received.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/maker_model_service/search_answers.hpp"

namespace stand_ins {

class MakerModelServiceStandIn {
 public:
  // With `tls` false it speaks plain HTTP (for a baseline without encryption).
  explicit MakerModelServiceStandIn(bool tls = true);

  // The next request gets this answer; with none scripted, a request gets a completed event stream.
  void script(StandInResponse answer);
  std::uint16_t port() const { return server_->port(); }
  std::vector<StandInRequest> requests() const { return server_->requests(); }
  // What "/api/v1/search" answers.
  SearchAnswers& searchAnswers() { return search_; }

 private:
  StandInResponse answer(const StandInRequest& request);

  std::mutex mutex_;
  std::deque<StandInResponse> scripted_;
  SearchAnswers search_;
  std::unique_ptr<LoopbackHttpsServer> server_;
};

// An event-stream answer of these events ("data: <event>\n\n" each), one chunk per event after `pause`.
StandInResponse eventStreamAnswer(const std::vector<std::string>& events, std::chrono::milliseconds pause = {},
                                  StandInStreamEnd end = StandInStreamEnd::complete);
// A JSON answer with this status.
StandInResponse jsonAnswer(int status, std::string body);
// The events of a short completed answer.
std::vector<std::string> completedResponseEvents(const std::string& responseID);

// A completed, unstreamed answer of the vision route: {"status": "completed", "output": <outputItems>}
// with "usage" when given (both JSON texts, written as they stand).
StandInResponse visionRouteAnswer(const std::string& outputItems, const std::string& usage = {});
// The output item of an assistant message with this text (JSON-escaped here).
std::string visionRouteMessageItem(const std::string& text);
// The output item of a function call; `arguments` is the JSON text the call carries as a string.
std::string visionRouteFunctionCallItem(const std::string& callID, const std::string& name, const std::string& arguments);
// A redirect to `location` that a client must not follow.
StandInResponse redirectAnswer(int status, std::string location);

}  // namespace stand_ins
