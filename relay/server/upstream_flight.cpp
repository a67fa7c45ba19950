#include "relay/server/upstream_flight.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace relay {
namespace {
namespace asio = boost::asio;
}  // namespace

UpstreamFlight::UpstreamFlight(UpstreamClient& client, UpstreamRequest request, const RequestWatch& watch)
    : client_(&client) {
  std::weak_ptr<RequestWakeUp> weakWakeUp = watch.wakeUp;
  auto executor = watch.wakeUp->timer.get_executor();
  exchange_ = std::make_shared<UpstreamExchange>([weakWakeUp, executor] {
    asio::post(executor, [weakWakeUp] {
      if (auto target = weakWakeUp.lock()) target->ring();
    });
  });
  ticket_ = client.start(std::move(request), exchange_);
}

UpstreamFlight::~UpstreamFlight() {
  if (ticket_) client_->cancel(*ticket_);
}

UpstreamFlight::UpstreamFlight(UpstreamFlight&& other) noexcept
    : client_(other.client_),
      ticket_(std::exchange(other.ticket_, std::nullopt)),
      exchange_(std::move(other.exchange_)),
      replay_(std::move(other.replay_)) {}

UpstreamFlight& UpstreamFlight::operator=(UpstreamFlight&& other) noexcept {
  if (this != &other) {
    if (ticket_) client_->cancel(*ticket_);
    client_ = other.client_;
    ticket_ = std::exchange(other.ticket_, std::nullopt);
    exchange_ = std::move(other.exchange_);
    replay_ = std::move(other.replay_);
  }
  return *this;
}

asio::awaitable<UpstreamFlight::Wait> UpstreamFlight::next(const RequestWatch& watch, bool waitingForHead,
                                                           UpstreamEvent& event) {
  auto& wakeUp = *watch.wakeUp;
  for (;;) {
    if (!replay_.empty()) {
      event = std::move(replay_.front());
      replay_.pop_front();
      co_return Wait::event;
    }
    if (exchange_) {
      bool resumeNeeded = false;
      auto taken = exchange_->take(resumeNeeded);
      if (resumeNeeded) client_->resume(*ticket_);
      if (taken) {
        event = std::move(*taken);
        co_return Wait::event;
      }
    }
    if (*watch.clientGone) co_return Wait::clientGone;
    if (waitingForHead && std::chrono::steady_clock::now() >= watch.headDeadline) co_return Wait::headTimeout;
    if (!wakeUp.notified) {
      wakeUp.timer.expires_at(waitingForHead ? watch.headDeadline : asio::steady_timer::time_point::max());
      boost::system::error_code ignored;
      co_await wakeUp.timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    wakeUp.notified = false;
  }
}

void UpstreamFlight::takeQueuedData(std::string& into, std::size_t limit) {
  while (!replay_.empty() && into.size() < limit) {
    auto* data = std::get_if<UpstreamData>(&replay_.front());
    if (data == nullptr) return;
    into += data->bytes;
    replay_.pop_front();
  }
  if (!replay_.empty() || !exchange_) return;
  bool resumeNeeded = false;
  exchange_->takeQueuedData(into, limit, resumeNeeded);
  if (resumeNeeded) client_->resume(*ticket_);
}

asio::awaitable<std::optional<UpstreamHead>> UpstreamFlight::head(const RequestWatch& watch) {
  UpstreamEvent event;
  if (co_await next(watch, true, event) != Wait::event) co_return std::nullopt;
  putBack(event);
  if (const auto* head = std::get_if<UpstreamHead>(&event)) co_return *head;
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> UpstreamFlight::captureBody(const RequestWatch& watch, std::size_t limit) {
  std::deque<UpstreamEvent> taken;
  UpstreamEvent event;
  // The head, put back by `head`.
  if (co_await next(watch, false, event) != Wait::event) co_return std::nullopt;
  taken.push_back(std::move(event));
  std::string body;
  std::optional<std::string> captured;
  for (;;) {
    if (co_await next(watch, false, event) != Wait::event) break;
    if (const auto* data = std::get_if<UpstreamData>(&event)) {
      body += data->bytes;
      taken.push_back(std::move(event));
      if (body.size() > limit) break;
      continue;
    }
    if (const auto* end = std::get_if<UpstreamEnd>(&event); end != nullptr && !end->failure) captured = body;
    taken.push_back(std::move(event));
    break;
  }
  // Put back in order: the head, the body in one piece, the end when it came.
  std::deque<UpstreamEvent> replay;
  replay.push_back(std::move(taken.front()));
  if (!body.empty()) replay.push_back(UpstreamData{std::move(body)});
  if (!taken.empty() && std::holds_alternative<UpstreamEnd>(taken.back())) replay.push_back(std::move(taken.back()));
  for (auto& rest : replay_) replay.push_back(std::move(rest));
  replay_ = std::move(replay);
  co_return captured;
}

}  // namespace relay
