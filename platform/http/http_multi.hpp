#pragma once
// HttpMulti: one libcurl multi handle driven by an Asio executor. libcurl says which sockets to watch
// and when its next timer is due; the sockets are watched by the executor's reactor and the timer is an
// Asio timer, so transfers move only when there is something to do: no thread per transfer and no
// polling loop. Every transfer of a multi shares its connection pool and DNS cache.
//
// The public methods may be called from any thread: they hand over to the multi's strand (or its
// executor, when that runs on one thread), where libcurl and the handlers run.
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/http/http_transfer_handler.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace platform::http {

struct HttpMultiOptions {
  long pooledConnectionLimit = 0;  // idle connections kept, in use ones not counted; 0: the library's default
  long connectionsPerHost = 0;     // 0: no limit
  bool multiplex = true;           // HTTP/2 streams share one connection
  // The executor runs its work on one thread only (an io_context run by one thread): no strand needed.
  bool executorRunsOnOneThread = false;
  // Runs on the strand after each round of socket or timer activity, once the handlers it called have
  // run: what they collected can be handed on in one piece.
  std::function<void()> afterEachRound = {};
};

class HttpMulti {
 public:
  using TransferId = std::uint64_t;

  explicit HttpMulti(boost::asio::any_io_executor executor, HttpMultiOptions options = {});
  // Ends every transfer without calling its handler. Call it on a thread where the executor does not
  // run the multi's work at the same time (after the executor stopped, or on its only thread).
  ~HttpMulti();
  HttpMulti(const HttpMulti&) = delete;
  HttpMulti& operator=(const HttpMulti&) = delete;

  TransferId start(HttpTransferRequest request, std::shared_ptr<HttpTransferHandler> handler);
  // A transfer paused by its handler goes on.
  void resume(TransferId transfer);
  // Ends the transfer; its handler hears nothing more of it.
  void cancel(TransferId transfer);
  // Ends the transfer and tells its handler: it finishes as `cancelled`, with the byte
  // counts it reached. Nothing happens when it has ended already.
  void abort(TransferId transfer);

  const boost::asio::any_io_executor& executor() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform::http
