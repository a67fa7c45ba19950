#include "platform/http/http_exchange.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <functional>
#include <mutex>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/contract/blocking_restriction.hpp"

namespace platform::http {
namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Collects the last head and the body, and hands the whole over once.
class CollectingHandler final : public HttpTransferHandler {
 public:
  CollectingHandler(HttpBodyLimit limit, std::function<void(HttpExchangeResult)> finished)
      : limit_(limit), finished_(std::move(finished)) {}

  void onHeaderLine(std::string_view line) override {
    HttpResponse& response = result_.response;
    if (line.empty()) {
      // The end of a head: an interim one (1xx) is followed by another.
      response.headEnded = response.status >= 200;
      if (limit_.readsBodyOf && response.status >= 200 && !limit_.readsBodyOf(response)) response.bodyRefused = true;
      return;
    }
    takeHeaderLine(response, line);
  }

  BodyVerdict onBody(std::string_view piece) override {
    if (result_.response.bodyRefused) return BodyVerdict::stop;
    if (limit_.overflow == HttpBodyLimit::Overflow::discard) return BodyVerdict::take;
    std::string& body = result_.response.body;
    // Keep one byte beyond the limit, so the answer is known to be too large, then stop reading.
    const std::size_t room = limit_.bytes + 1 - body.size();
    body.append(piece.data(), std::min(piece.size(), room));
    if (piece.size() >= room) {
      result_.response.bodyExceedsLimit = true;
      return BodyVerdict::stop;
    }
    return BodyVerdict::take;
  }

  void onFinished(const HttpTransferOutcome& outcome) override {
    result_.outcome = outcome;
    finished_(std::move(result_));
  }

 private:
  HttpBodyLimit limit_;
  std::function<void(HttpExchangeResult)> finished_;
  HttpExchangeResult result_;
};

HttpExchangeResult endedExchange(HttpTransferFailure failure) {
  HttpExchangeResult result;
  result.outcome = HttpTransferOutcome::endedAs(failure);
  return result;
}

}  // namespace

void takeHeaderLine(HttpResponse& response, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // A new answer (after an interim one, a proxy's CONNECT answer or a redirect): only the last counts.
    response.headers.clear();
    response.status = 0;
    response.headEnded = false;
    const auto blank = line.find(' ');
    if (blank != std::string_view::npos) {
      const std::string_view code = line.substr(blank + 1, 3);
      for (const char digit : code) {
        if (digit < '0' || digit > '9') break;
        response.status = response.status * 10 + (digit - '0');
      }
    }
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(withoutBlanks(line.substr(colon + 1))));
}

boost::asio::awaitable<HttpExchangeResult> exchangeHttp(HttpMulti& multi, HttpTransferRequest request,
                                                        HttpBodyLimit limit, std::shared_ptr<const void> heldWhileUnderWay) {
  struct Awaited {
    foundation::OneShot<HttpExchangeResult> result;
    // Held while the transfer hands its result over, and while a cancelled waiter cancels it: the
    // multi is known to be there as long as it has not finished handing over.
    std::mutex handOver;
    bool ended = false;
  };
  auto awaited = std::make_shared<Awaited>();
  const auto transfer = multi.start(
      std::move(request),
      std::make_shared<CollectingHandler>(limit, [awaited, held = std::move(heldWhileUnderWay)](HttpExchangeResult result) {
        const std::lock_guard lock(awaited->handOver);
        awaited->ended = true;
        awaited->result.resume(std::move(result));
      }));
  try {
    co_return co_await awaited->result.wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() == boost::asio::error::operation_aborted) {
      const std::lock_guard lock(awaited->handOver);
      if (!awaited->ended) multi.cancel(transfer);
    }
    throw;
  }
}

struct HttpBlockingExchange::State {
  std::mutex mutex;
  foundation::CheckedConditionVariable ended;
  std::optional<HttpExchangeResult> result;

  // The first end counts.
  void end(HttpExchangeResult value) {
    {
      const std::lock_guard lock(mutex);
      if (result) return;
      result = std::move(value);
    }
    ended.notify_all();
  }
};

HttpBlockingExchange::HttpBlockingExchange(HttpMulti& multi, HttpTransferRequest request, HttpBodyLimit limit)
    : multi_(multi), state_(std::make_shared<State>()) {
  transfer_ = multi_.start(std::move(request), std::make_shared<CollectingHandler>(limit, [state = state_](HttpExchangeResult result) {
                             state->end(std::move(result));
                           }));
}

void HttpBlockingExchange::cancel() {
  state_->end(endedExchange(HttpTransferFailure::cancelled));
  multi_.cancel(transfer_);
}

HttpExchangeResult HttpBlockingExchange::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  foundation::assertBlockingAllowed("waiting for an HTTP exchange");
  std::unique_lock lock(state_->mutex);
  const auto ended = [this] { return state_->result.has_value(); };
  if (deadline) {
    if (!state_->ended.wait_until(lock, *deadline, ended)) {
      lock.unlock();
      state_->end(endedExchange(HttpTransferFailure::timedOut));
      multi_.cancel(transfer_);
      lock.lock();
    }
  } else {
    state_->ended.wait(lock, ended);
  }
  return std::move(*state_->result);
}

}  // namespace platform::http
