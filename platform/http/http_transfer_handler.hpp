#pragma once
// What a transfer tells the code that started it, on the executor of its `HttpMulti`: its header lines,
// its body in pieces as they arrive, the moment the request goes out, and its end.
#include <cstdint>
#include <string_view>

#include "platform/http/http_transfer_outcome.hpp"

namespace platform::http {

// Body bytes so far; a total is 0 while unknown.
struct HttpTransferProgress {
  std::int64_t sent = 0;
  std::int64_t toSend = 0;
  std::int64_t received = 0;
  std::int64_t toReceive = 0;
};

class HttpTransferHandler {
 public:
  enum class BodyVerdict {
    take,   // the piece was taken
    pause,  // not taken: the transfer waits until `HttpMulti::resume`, then offers it again
    stop,   // the transfer ends with the library's write error (`other`)
  };

  virtual ~HttpTransferHandler() = default;
  // Each line of each head (interim answers, a proxy's CONNECT answer, redirects), line end removed;
  // an empty line ends a head.
  virtual void onHeaderLine(std::string_view line) { (void)line; }
  virtual BodyVerdict onBody(std::string_view piece) = 0;
  // A connection (through its proxy, if any) is ready and the request is about to go out.
  virtual void onRequestSending() {}
  // Now and then while bytes move, for a request that `reportsProgress`.
  virtual void onProgress(const HttpTransferProgress& progress) { (void)progress; }
  // Called once, unless the transfer was cancelled or its multi went away first.
  virtual void onFinished(const HttpTransferOutcome& outcome) = 0;
};

}  // namespace platform::http
