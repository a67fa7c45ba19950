#pragma once
// The script of the backend stand-in: the answers it gives, in order (the last one repeats), each with
// the failure mode it plays. Read from JSON:
//   {"answers": [{"status": 429, "headers": {"Content-Type": "text/plain"}, "body": "slow down",
//                 "delay_ms": 0, "drop": false, "stall": false, "path": "/backend-api/wham/usage"}]}
// An answer with "path" serves only that path; a request no answer serves gets 404.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

struct ScriptedAnswer {
  std::optional<std::string> path;
  StandInResponse response;
};

struct UsageScript {
  std::vector<ScriptedAnswer> answers;

  // A usage reply of a "plus" plan with both windows and credits, at the backend's usage path.
  static UsageScript standard();
  static std::expected<UsageScript, std::string> from_json(std::string_view text);
};

// The body of the standard usage reply.
std::string_view standard_usage_reply();

}  // namespace stand_ins
