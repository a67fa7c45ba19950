#pragma once
// Whole exchanges over an `HttpMulti`: the answer's last head and its body collected up to a limit,
// awaited by a coroutine or waited for by a blocking caller.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_multi.hpp"

namespace platform::http {

struct HttpResponse;

struct HttpBodyLimit {
  enum class Overflow {
    stop,     // more than `bytes`: the transfer ends at once (the library's write error) and the answer says so
    discard,  // the body is read to its end and not kept
  };
  std::size_t bytes = 0;
  Overflow overflow = Overflow::stop;
  // Asked once the last head is in (a final status, not an interim one); false: the body is not read,
  // the transfer ends at its first piece and the answer says `bodyRefused`.
  std::function<bool(const HttpResponse& head)> readsBodyOf = {};

  static HttpBodyLimit atMost(std::size_t bytes) { return {bytes, Overflow::stop}; }
  static HttpBodyLimit discarded() { return {0, Overflow::discard}; }
};

struct HttpResponse {
  long status = 0;  // of the last status line
  // The last head's fields in their order, blanks around the value removed.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // At most the limit plus one byte.
  std::string body = {};
  bool bodyExceedsLimit = false;
  bool bodyRefused = false;
  // The last head is a final one (not interim) and its blank line arrived: a failure after this one
  // came while the body was read.
  bool headEnded = false;
};

// Adds one header line as a handler hears it to the head: a status line starts a new head (interim
// answers, a proxy's CONNECT answer and redirects give way to the last), a field is kept with the
// blanks around its value removed, anything else is left out.
void takeHeaderLine(HttpResponse& response, std::string_view line);

struct HttpExchangeResult {
  HttpTransferOutcome outcome = {};
  HttpResponse response = {};
};

// Cancelling the awaiting coroutine cancels the transfer and ends the wait with `operation_aborted`.
// `heldWhileUnderWay` lives until the multi is done with the transfer (it ended, was cancelled or the
// multi went away): an owner that must outlive its transfers counts them with it.
boost::asio::awaitable<HttpExchangeResult> exchangeHttp(HttpMulti& multi, HttpTransferRequest request,
                                                        HttpBodyLimit limit,
                                                        std::shared_ptr<const void> heldWhileUnderWay = nullptr);

// An exchange started at construction that one thread waits for and any thread may cancel.
class HttpBlockingExchange {
 public:
  HttpBlockingExchange(HttpMulti& multi, HttpTransferRequest request, HttpBodyLimit limit);
  HttpBlockingExchange(const HttpBlockingExchange&) = delete;
  HttpBlockingExchange& operator=(const HttpBlockingExchange&) = delete;

  // Any thread: ends the exchange as `cancelled` unless it ended already.
  void cancel();
  // Blocks until the exchange ends; at `deadline` it is cancelled and ends as `timedOut`.
  HttpExchangeResult wait(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

 private:
  struct State;
  HttpMulti& multi_;
  std::shared_ptr<State> state_;
  HttpMulti::TransferId transfer_ = 0;
};

}  // namespace platform::http
