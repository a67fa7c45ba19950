#pragma once
// The watch tool's pause: waits the given whole seconds and hands the instruction back.
#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WatchWaitFailure,
  cancelled,    // the calling task was cancelled during or right after the sleep
  sleepFailed   // the sleep ended with another failure
);

class WatchWaitExecuting {
 public:
  virtual ~WatchWaitExecuting() = default;
  virtual boost::asio::awaitable<std::expected<std::string, WatchWaitFailure>> wait(std::string instruction,
                                                                                    std::int64_t seconds) = 0;
};

}  // namespace wayfern
