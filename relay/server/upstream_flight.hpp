#pragma once
// One upstream transfer as a request's task drives it: events are awaited on the task's executor, a
// prefix of the answer can be captured and looked at, and everything taken is handed out again (the
// replay) when the answer goes on to the client. One request may make several transfers in turn (a
// reasoning repair, summary attempts); they share the request's wake-up and its watch on the client.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "relay/server/upstream_client.hpp"

namespace relay {

// Wakes the request's task from the upstream client's thread, on the task's own executor.
struct RequestWakeUp {
  explicit RequestWakeUp(boost::asio::any_io_executor executor) : timer(std::move(executor)) {}
  // Wakes the task if it waits, or makes its next wait return at once.
  void ring() {
    notified = true;
    timer.cancel();
  }
  boost::asio::steady_timer timer;
  bool notified = false;
};

struct RequestWatch {
  std::shared_ptr<RequestWakeUp> wakeUp;
  std::shared_ptr<bool> clientGone;  // set by the watch on the client's connection
  std::chrono::steady_clock::time_point headDeadline;
};

class UpstreamFlight {
 public:
  // No transfer: only the given events.
  explicit UpstreamFlight(std::deque<UpstreamEvent> replay = {}) : replay_(std::move(replay)) {}
  // Starts the transfer.
  UpstreamFlight(UpstreamClient& client, UpstreamRequest request, const RequestWatch& watch);
  ~UpstreamFlight();
  UpstreamFlight(UpstreamFlight&& other) noexcept;
  UpstreamFlight& operator=(UpstreamFlight&& other) noexcept;

  enum class Wait { event, clientGone, headTimeout };
  // The next event: a replayed one first. `waitingForHead` bounds the wait by the head deadline.
  boost::asio::awaitable<Wait> next(const RequestWatch& watch, bool waitingForHead, UpstreamEvent& event);
  // Appends body pieces that are at hand now (replayed or queued), without waiting, while `into` is
  // below `limit`: a burst of small pieces goes on as one write.
  void takeQueuedData(std::string& into, std::size_t limit);
  // Hands an event out again before anything else.
  void putBack(UpstreamEvent event) { replay_.push_front(std::move(event)); }

  // The answer's head once it arrived (left to be replayed); nothing on a failure before it, a head
  // time-out or a client gone away (left for the next `next` to report again).
  boost::asio::awaitable<std::optional<UpstreamHead>> head(const RequestWatch& watch);
  // After `head`: the whole body when it ends normally within `limit` bytes; every piece read stays for
  // the replay, so the answer loses nothing either way.
  boost::asio::awaitable<std::optional<std::string>> captureBody(const RequestWatch& watch, std::size_t limit);

 private:
  UpstreamClient* client_ = nullptr;
  std::optional<UpstreamClient::Ticket> ticket_;
  std::shared_ptr<UpstreamExchange> exchange_;
  std::deque<UpstreamEvent> replay_;
};

}  // namespace relay
