#pragma once
// One bounded run of the prepared provider copy in its companion preflight mode: the source window's
// description goes in on standard input, one report line comes back on standard output. The provider's
// report is returned as it came when it is well formed and agrees with the exit status; every other
// outcome is a needsDiagnosis object with "stage" "companionConnectionPreflight" and the reason.
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/concurrency/clock.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

inline constexpr std::string_view kCompanionBrowserPreflightArgument = "--companion-browser-preflight-v1";
inline constexpr std::size_t kLargestCompanionPreflightSource = 16'384;

// Runs `executableURL` (whose SHA-256 must be `expectedDigest`, 64 lowercase hexadecimal digits) with
// exactly `environment` plus LANG=en_US.UTF-8, in "/", writing `source` and a line feed to it. `timeout`
// counts from the call on the clock that keeps counting while the machine sleeps, hashing included; the
// only caller gives 10 seconds. Cancelling the calling coroutine ends the run with "preflightCancelled".
//
// Never throws; the value is always an object with a string "status". When it returns, the child has
// ended (by itself, or killed and reaped) and every descriptor of the run is closed. The file is opened
// and hashed on `blocking`; the executing thread blocks only while a killed child is reaped. `clock` and
// `blocking` must outlive the call.
boost::asio::awaitable<VadedJSONValue> runCompanionConnectionPreflight(
    foundation::Clock& clock, foundation::BlockingExecutor& blocking, std::filesystem::path executableURL,
    std::string expectedDigest, std::map<std::string, std::string> environment, std::string source,
    foundation::Clock::Duration timeout);

}  // namespace wayfern
