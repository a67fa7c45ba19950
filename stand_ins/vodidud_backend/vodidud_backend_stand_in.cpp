#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {

VodidudBackendStandIn::VodidudBackendStandIn(UsageScript script, std::uint16_t port) : script_(std::move(script)) {
  server_ = std::make_unique<LoopbackHttpsServer>(
      testServerIdentity(), [this](const StandInRequest& request) { return answer(request); }, port);
}

StandInResponse VodidudBackendStandIn::answer(const StandInRequest& request) {
  const std::lock_guard lock(mutex_);
  const std::string path = request.target.substr(0, request.target.find('?'));
  // Answers for a path are consumed in order; the last one stays.
  for (std::size_t index = next_answer_; index < script_.answers.size(); ++index) {
    const ScriptedAnswer& candidate = script_.answers[index];
    if (candidate.path && *candidate.path != path) continue;
    next_answer_ = index + 1 < script_.answers.size() ? index + 1 : index;
    return candidate.response;
  }
  return StandInResponse{.status = 404, .body = "no scripted answer for " + path};
}

}  // namespace stand_ins
