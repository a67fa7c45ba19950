#include "app/agent_runtime/process/launch/initialize_exchange.hpp"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/process/launch/handshake_line_reader.hpp"
#include "app/agent_runtime/process/launch/initialize_response_validation.hpp"
#include "foundation/files/write_all.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;

const VadedRequestID& initializeRequestID() {
  static const VadedRequestID id = VadedRequestID::integer(kInitializeRequestID);
  return id;
}

// nullopt while the child runs; its exit code or ending signal once it has ended.
std::expected<std::optional<std::int32_t>, Failure> terminationStatus(platform::ChildProcess& child) {
  auto termination = child.waitForExit(std::chrono::milliseconds(0));
  if (!termination) return std::unexpected(Failure::unexpectedFailure(termination.error().describe()));
  if (!*termination) return std::optional<std::int32_t>();
  return std::optional<std::int32_t>((*termination)->status);
}

std::expected<void, Failure> requireRunningChildWithPipes(platform::ChildProcess* child) {
  if (child == nullptr) return std::unexpected(Failure::processExited(-1));
  auto status = terminationStatus(*child);
  if (!status) return std::unexpected(std::move(status.error()));
  if (*status) return std::unexpected(Failure::processExited(**status));
  if (child->standardInput() < 0 || child->standardOutput() < 0) return std::unexpected(Failure::processExited(-1));
  return {};
}

std::expected<void, Failure> requireLaunchedChildStillRunning(platform::ChildProcess& child,
                                                              const VadedAppServerProcessIdentity& identity) {
  auto status = terminationStatus(child);
  if (!status) return std::unexpected(std::move(status.error()));
  if (*status) return std::unexpected(Failure::processExited(**status));
  // A running child that is not the launched one has no status of its own to report.
  if (child.processID() != identity.processIdentifier) return std::unexpected(Failure::processExited(-1));
  return {};
}

std::expected<void, Failure> writeEncodedLine(int descriptor,
                                              std::expected<std::string, VadedProtocolFailure> encoded) {
  if (!encoded) return std::unexpected(Failure::protocolFailure(std::move(encoded.error())));
  return writeStandardInput(descriptor, *encoded);
}

// The lines over the pipes: blocks for up to the handshake time-out.
std::expected<VadedInitializeResponse, Failure> exchangeLines(int standardInput, int standardOutput,
                                                              const VadedInitializeExchangeSettings& settings,
                                                              const std::stop_token& stop) {
  const VadedJSONLCodec codec(settings.maximumHandshakeLineByteCount, settings.maximumHandshakeJSONDepth,
                              settings.maximumHandshakeJSONNodeCount);
  if (auto sent = writeEncodedLine(standardInput, encodeInitializeRequestLine(codec)); !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  auto line =
      readLineWithDeadline(standardOutput, codec.maximumLineByteCount(), settings.handshakeTimeoutMilliseconds, stop);
  if (!line) return std::unexpected(std::move(line.error()));
  auto result = expectInitializeResult(codec, *line);
  if (!result) return std::unexpected(std::move(result.error()));
  auto response = decodeInitializeResponse(*result);
  if (!response) return std::unexpected(Failure::protocolFailure(std::move(response.error())));
  if (auto valid = validateInitializeResponse(*response, settings.vadedHomeURL); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (auto sent = writeEncodedLine(standardInput, encodeInitializedNotificationLine(codec.maximumLineByteCount()));
      !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  return std::move(*response);
}

}  // namespace

std::expected<void, VadedAppServerFailure> writeStandardInput(int descriptor, std::string_view line) {
  platform::ignoreBrokenPipeSignal();
  if (auto written = foundation::writeAll(descriptor, line); !written) {
    return std::unexpected(Failure::standardInputWriteFailed(std::strerror(written.error())));
  }
  return {};
}

std::expected<VadedJSONValue, VadedAppServerFailure> expectInitializeResult(const VadedJSONLCodec& codec,
                                                                            std::string_view line) {
  auto decoded = codec.decodeInboundLine(line);
  if (!decoded) return std::unexpected(Failure::protocolFailure(std::move(decoded.error())));

  const auto mismatch = [](const VadedRequestID& actual) {
    return std::unexpected(
        Failure::protocolFailure(VadedProtocolFailure::responseIDMismatch(initializeRequestID(), actual)));
  };
  auto& message = decoded->value();
  if (auto* response = std::get_if<VadedInboundEnvelope::Response>(&message)) {
    if (response->id != initializeRequestID()) return mismatch(response->id);
    return std::move(response->result);
  }
  if (auto* error = std::get_if<VadedInboundEnvelope::Error>(&message)) {
    if (error->id != initializeRequestID()) return mismatch(error->id);
    return std::unexpected(
        Failure::protocolFailure(VadedProtocolFailure::remoteError(error->code, std::move(error->message))));
  }
  if (auto* request = std::get_if<VadedInboundEnvelope::ServerRequest>(&message)) {
    return std::unexpected(Failure::protocolFailure(VadedProtocolFailure::unexpectedInboundMethod(request->method)));
  }
  const auto& notification = std::get<VadedInboundEnvelope::Notification>(message);
  return std::unexpected(Failure::protocolFailure(VadedProtocolFailure::unexpectedInboundMethod(notification.method)));
}

boost::asio::awaitable<std::expected<VadedInitializeResponse, VadedAppServerFailure>> performInitializeExchange(
    platform::ChildProcess* child, VadedAppServerProcessIdentity identity, VadedInitializeExchangeSettings settings,
    foundation::BlockingExecutor& blocking, std::stop_token stop) {
  if (auto running = requireRunningChildWithPipes(child); !running) co_return std::unexpected(std::move(running.error()));
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto exchange = blocking.run(
      [input = child->standardInput(), output = child->standardOutput(), settings = std::move(settings),
       stop = std::move(stop)] { return exchangeLines(input, output, settings, stop); });
  auto response = co_await std::move(exchange);
  if (!response) co_return std::unexpected(std::move(response.error()));
  if (auto same = requireLaunchedChildStillRunning(*child, identity); !same) {
    co_return std::unexpected(std::move(same.error()));
  }
  co_return std::move(*response);
}

}  // namespace wayfern
