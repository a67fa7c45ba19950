#pragma once
// The header rewrites of the two roads: the maker's model service gets the maker credential in its own
// header and the metering headers; the VodiDUD backend gets the user's VodiDUD credential.
#include <expected>
#include <string>
#include <string_view>

#include "relay/control/relay_control_state.hpp"
#include "relay/routing/header_list.hpp"

namespace relay {

inline constexpr std::string_view kMakerClientName = "corvane_talvo_mac";

// The outgoing headers for the maker's service, from the incoming ones less their hop-by-hop fields.
HeaderList makerUpstreamHeaders(const HeaderList& incoming, std::string_view serviceName);
void projectMeteringHeaders(const HeaderList& incoming, HeaderList& outgoing);

// The outgoing headers for the VodiDUD backend, from the incoming ones less their hop-by-hop fields and
// the route snapshot.
HeaderList vodiDUDUpstreamHeaders(const HeaderList& incoming, const RelayRouteSnapshot& route);

// The body with a listed model alias replaced; the same bytes for any other model. Fails when the body
// cannot be read or written again.
std::expected<std::string, std::string> applyVodiDUDModelAlias(std::string_view body, std::string_view model);

// The body that replaces a 401 of the VodiDUD backend: what was read of the backend's body (at most
// 16,385 bytes) and whether reading it failed.
std::string annotatedVodiDUDAuthenticationBody(std::string_view credentialRevision, std::string_view upstreamBody,
                                               bool readFailed);
inline constexpr std::size_t kVodiDUDAnnotationExcerpt = 16384;

}  // namespace relay
