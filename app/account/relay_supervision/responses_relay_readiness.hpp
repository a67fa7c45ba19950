#pragma once
// The relay announces that it serves with one line on its standard output: a compact JSON object with
// "protocolVersion" (2), "listenAddress" ("127.0.0.1:<port>") and "providerBaseURL"
// ("http://127.0.0.1:<port>/llm/v1"). Only that exact loopback shape is accepted, so nothing the
// child prints can point the app-server anywhere else.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

inline constexpr std::size_t kResponsesRelayReadinessByteLimit = 4'096;

// The provider base URL of a readiness line (given without its line feed), or
// responsesRelayReadinessInvalid with "JSON decoding failed" or "readiness contract mismatch".
std::expected<std::string, VadedAppServerFailure> decodeResponsesRelayReadiness(std::string_view line);

// Reads the readiness line from the child's standard output and decodes it.
// The line must be all the output so far: bytes after its line feed, more than 4,096 bytes without a
// line feed, or a read error fail with responsesRelayReadinessInvalid; the end of the output fails with
// responsesRelayExited(-1) (the caller learns the real status from the child). Waits without end:
// the caller bounds it; cancelling the caller ends it with operation_aborted.
boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> readResponsesRelayReadiness(
    boost::asio::posix::stream_descriptor& output);

}  // namespace wayfern
