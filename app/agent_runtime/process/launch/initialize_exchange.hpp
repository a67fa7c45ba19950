#pragma once
// The exchange that opens every launch of the app-server, before any client owns its pipes: send
// "initialize" (id 1), read exactly one answer line within the handshake time-out, check the answer,
// send "initialized", and confirm that the child is still the one launched. It takes at most the
// time-out, neither retries nor terminates the child, and writes nothing after a failure.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string_view>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_process_identity.hpp"
#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

struct VadedInitializeExchangeSettings {
  std::int64_t maximumHandshakeLineByteCount = 65'536;
  std::int64_t maximumHandshakeJSONDepth = 32;
  std::int64_t maximumHandshakeJSONNodeCount = 2'048;
  std::int32_t handshakeTimeoutMilliseconds = 10'000;  // must not be negative
  std::filesystem::path vadedHomeURL;                  // the configured runtime home
};

// Writes one encoded line; fails with standardInputWriteFailed carrying the system's description of
// the error. A reader that has gone gives EPIPE, never SIGPIPE.
std::expected<void, VadedAppServerFailure> writeStandardInput(int descriptor, std::string_view line);

// The result value of the success response with id 1 that `line` holds. A line that does not decode
// is a protocolFailure with the codec's failure; an error reply with id 1 is remoteError; a reply
// with another id (the string "1" included) is responseIDMismatch; a request or notification from
// the child is unexpectedInboundMethod.
std::expected<VadedJSONValue, VadedAppServerFailure> expectInitializeResult(const VadedJSONLCodec& codec,
                                                                           std::string_view line);

// `child` may be null (processExited(-1) then). The child is looked at on the caller's executor; the
// exchange over its pipes, which blocks, runs on `blocking`, so a caller on a strand stays free. A stop
// requested of `stop` ends the wait for the answer at once with operationCancelled. The child's standard
// output must not be read by anyone else meanwhile; what follows the answer line stays in the pipe.
boost::asio::awaitable<std::expected<VadedInitializeResponse, VadedAppServerFailure>> performInitializeExchange(
    platform::ChildProcess* child, VadedAppServerProcessIdentity identity, VadedInitializeExchangeSettings settings,
    foundation::BlockingExecutor& blocking, std::stop_token stop = {});

}  // namespace wayfern
