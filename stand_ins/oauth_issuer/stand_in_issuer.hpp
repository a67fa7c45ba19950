#pragma once
// For tests: the stand-in OAuth issuer as a child process, with the switches of its README, stopped with
// SIGTERM when this object goes.
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace stand_ins {

class StandInIssuer {
 public:
  // Starts the program at `program` and waits (20 s at most) for its address line; throws on failure.
  StandInIssuer(const std::string& program, const std::vector<std::string>& switches);
  ~StandInIssuer();
  StandInIssuer(const StandInIssuer&) = delete;
  StandInIssuer& operator=(const StandInIssuer&) = delete;

  // "http://127.0.0.1:<port>".
  const std::string& base_url() const { return baseURL_; }

 private:
  std::optional<platform::ChildProcess> process_;
  std::string baseURL_;
};

}  // namespace stand_ins
