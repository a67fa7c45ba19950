#pragma once
// The companion preflight from the child's launch on: its input written, its output collected within
// bounds and the deadline, its report judged, and the child ended and reaped on every way out.
#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_pipes.hpp"
#include "foundation/concurrency/clock.hpp"

namespace platform {
class ExecutableFile;
}  // namespace platform

namespace wayfern {

// Whether the calling coroutine's cancellation has come through.
boost::asio::awaitable<bool> isPreflightCancelled();

// Starts `executable` with the preflight argument and exactly `environment` ("NAME=value") in "/", on
// `pipes` (configured), and runs it to the value the preflight returns. Every pipe end is closed when
// it returns, and the child has ended.
boost::asio::awaitable<VadedJSONValue> runPreflightChild(foundation::Clock& clock,
                                                         foundation::ContinuousClock::time_point deadline,
                                                         const platform::ExecutableFile& executable,
                                                         std::vector<std::string> environment, PreflightPipes pipes,
                                                         std::string source);

}  // namespace wayfern
