#pragma once
// An `HttpMulti` for code that has no executor of its own (blocking callers, clients on threads of
// their own): an io_context on one thread of its own that runs the multi's work and nothing else.
#include <memory>

#include "platform/http/http_multi.hpp"

namespace platform::http {

class HttpTransferThread {
 public:
  explicit HttpTransferThread(HttpMultiOptions options = {});
  // Stops the thread, then ends every transfer without calling its handler.
  ~HttpTransferThread();
  HttpTransferThread(const HttpTransferThread&) = delete;
  HttpTransferThread& operator=(const HttpTransferThread&) = delete;

  HttpMulti& multi();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::http
