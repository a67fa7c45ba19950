#include "lifecycle_helper/deliver/delivery.hpp"

#include <unistd.h>

#include "foundation/text/uuid.hpp"
#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "lifecycle_helper/deliver/hook_input.hpp"
#include "lifecycle_helper/registry/session_registry.hpp"
#include "lifecycle_helper/sockets/lifecycle_socket.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Decoded;
using lifecycle_protocol::LifecycleError;

template <class T>
std::unexpected<LifecycleError> passOn(lifecycle_protocol::Result<T>&& result) {
  return std::unexpected(LifecycleError(std::move(result).error()));
}

// The serving helper's socket: --socket, or the registry's for the session; nothing when it has none.
Decoded<std::optional<std::string>> endpointOf(const Configuration& configuration,
                                               const lifecycle_protocol::Event& event) {
  if (configuration.mode != HelperMode::deliverSession) return configuration.socket;
  return findSessionEndpoint(configuration.socket, configuration.generation, event.sessionId);
}

lifecycle_protocol::Result<foundation::UniqueDescriptor> connect(const Configuration& configuration,
                                                                 std::string socketPath) {
  Configuration endpoint = configuration;
  endpoint.mode = HelperMode::deliver;
  endpoint.socket = std::move(socketPath);
  auto socket = openLifecycleSocket(endpoint, SocketRole::client);
  // A registered endpoint that cannot be reached may have taken the event or not: one code says so.
  if (!socket && configuration.mode == HelperMode::deliverSession) {
    return lifecycle_protocol::failed("registeredEndpointUnavailableOutcomeUnknown");
  }
  return socket;
}

}  // namespace

Decoded<void> deliverHookEvent(const Configuration& configuration, const PeerValidation& peers) {
  const auto deadline = lifecycle_protocol::deadlineAfterMilliseconds(configuration.timeout);
  auto input = readHookInput(STDIN_FILENO, deadline);
  if (!input) return passOn(std::move(input));
  auto event = decodeHookInput(*input);
  if (!event) return std::unexpected(std::move(event).error());
  auto endpoint = endpointOf(configuration, *event);
  if (!endpoint) return std::unexpected(std::move(endpoint).error());
  if (!*endpoint) return {};
  auto socket = connect(configuration, std::move(**endpoint));
  if (!socket) return passOn(std::move(socket));
  if (auto admitted = peers.validatePeer(socket->get(), lifecycle_protocol::kLifecycleHelperIdentifier); !admitted) {
    return passOn(std::move(admitted));
  }
  const lifecycle_protocol::Request request{.generation = configuration.generation,
                                            .nonce = configuration.nonce,
                                            .eventId = foundation::Uuid::random().lowercaseText(),
                                            .event = std::move(*event)};
  if (auto written = lifecycle_protocol::writeLifecycleFrame(toJSON(request), socket->get(), deadline); !written) {
    return passOn(std::move(written));
  }
  auto answer = lifecycle_protocol::readLifecycleFrame(socket->get(), deadline, false);
  if (!answer) return passOn(std::move(answer));
  return lifecycle_protocol::readDeliveryAcknowledgement(*answer, configuration.generation, request.eventId);
}

}  // namespace lifecycle_helper
