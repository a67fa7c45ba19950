#pragma once
// The one shared state of a serving helper: the events relayed to the parent and awaiting its answer,
// the event ids admitted in this process's life, and the connection threads alive.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "libs/lifecycle_protocol/lifecycle_frames.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace foundation {
class Json;
}

namespace lifecycle_helper {

inline constexpr int kMaximumConnections = 16;
inline constexpr std::size_t kMaximumEvents = 4'096;

// One admitted event: the parent's acknowledgement once it came.
struct Pending {
  std::mutex mutex;
  std::condition_variable condition;
  std::optional<lifecycle_protocol::Acknowledgement> answer;
};

struct Server {
  Server(Configuration configuration, const PeerValidation& peerValidation)
      : config(std::move(configuration)), peers(peerValidation) {}

  const Configuration config;
  const PeerValidation& peers;
  std::mutex lock;        // guards pending, seen and connections; never held while waiting or with another lock
  std::mutex outputLock;  // held for the whole write of one frame to standard output
  std::map<std::string, std::shared_ptr<Pending>, std::less<>> pending;
  std::set<std::string, std::less<>> seen;
  int connections = 0;
};

// Stores the parent's answer and wakes the waiting connection; "duplicateAck" when it already had one.
lifecycle_protocol::Result<void> resolve(Pending& pending, lifecycle_protocol::Acknowledgement acknowledgement);

// Writes a Ready or stop frame to standard output under the output lock, within the time-out.
lifecycle_protocol::Result<void> writeToParent(Server& server, const foundation::Json& frame);

// Removes the socket file and ends the process at once: after one failure line when `code` is given.
[[noreturn]] void endServeProcess(const Server& server, int status, std::string_view code = {});

}  // namespace lifecycle_helper
