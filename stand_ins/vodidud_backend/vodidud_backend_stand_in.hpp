#pragma once
// The VodiDUD backend stand-in: HTTPS on the loopback interface with the test certificate authority's
// certificate, answering as its script says and keeping every request it received.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/vodidud_backend/usage_script.hpp"

namespace stand_ins {

class VodidudBackendStandIn {
 public:
  explicit VodidudBackendStandIn(UsageScript script, std::uint16_t port = 0);

  std::uint16_t port() const { return server_->port(); }
  std::vector<StandInRequest> requests() const { return server_->requests(); }

 private:
  StandInResponse answer(const StandInRequest& request);

  std::mutex mutex_;
  UsageScript script_;
  std::size_t next_answer_ = 0;
  std::unique_ptr<LoopbackHttpsServer> server_;
};

}  // namespace stand_ins
