#pragma once
// One upstream round trip as the request's task sees it: the answer's head, its body in pieces and
// its end arrive as events from the upstream client's thread. The queue is bounded: when the task falls
// behind, the transfer pauses until the task has caught up, so a streamed answer is never held whole.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "relay/routing/header_list.hpp"

namespace relay {

struct UpstreamHead {
  int status = 0;
  HeaderList headers = {};
};
struct UpstreamData {
  std::string bytes = {};
};
struct UpstreamFailure {
  std::string text = {};
  std::vector<std::string> errorTypes = {};  // outermost first
  bool timeout = false;
  bool cancelled = false;
};
struct UpstreamEnd {
  std::optional<UpstreamFailure> failure = {};  // none: the body ended normally
};
using UpstreamEvent = std::variant<UpstreamHead, UpstreamData, UpstreamEnd>;

class UpstreamExchange {
 public:
  // `wake` is called from the client's thread whenever an event was queued; it must hand over to the
  // task's own executor.
  explicit UpstreamExchange(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Client side. False when the body piece was not taken (the queue is full): the transfer pauses.
  // With `deferWake` the task is woken by the next `flushWake` instead, so that the pieces of one round
  // of the client reach the task with one hand-over.
  bool offerData(std::string_view bytes, bool deferWake = false);
  void flushWake();
  void pushHead(UpstreamHead head);
  void pushEnd(UpstreamEnd end);

  // Task side. The next event, if one is queued; `resumeNeeded` is set when a paused transfer may go on.
  std::optional<UpstreamEvent> take(bool& resumeNeeded);
  // Appends the body pieces queued right now (up to the next other event, while `into` is below
  // `limit`) without waiting; true when any were taken.
  bool takeQueuedData(std::string& into, std::size_t limit, bool& resumeNeeded);

 private:
  static constexpr std::size_t kQueuedBodyLimit = 4 * 32768;
  static constexpr std::size_t kJoinedPieceLimit = 32768;

  std::mutex mutex_;
  std::deque<UpstreamEvent> events_;
  std::size_t queuedBodyBytes_ = 0;
  bool paused_ = false;
  bool wakePending_ = false;
  std::function<void()> wake_;
};

}  // namespace relay
