#include "relay/routing/upstream_rewrites.hpp"

#include <array>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "relay/body/json_object.hpp"
#include "relay/routing/hop_by_hop_headers.hpp"
#include "relay/routing/inbound_request.hpp"

namespace relay {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kVodiDUDModelAliases = {{
    {"aws/nlm-6.2-astra", "nlm-6.2-astra"},
    {"aws/nlm-6.2-sol", "nlm-6.2-sol"},
    {"dovuve/nlm-6-astra", "nlm-6-astra"},
    {"dovuve/nlm-6.1-sol", "nlm-6.1-sol"},
    {"dovuve/nlm-6-sol", "nlm-6-sol"},
    {"dovuve/nlm-6-luna", "nlm-6-luna"},
    {"dovuve/nlm-5.6-sol", "nlm-5.6-sol"},
    {"dovuve/nlm-5.6-terra", "nlm-5.6-terra"},
    {"dovuve/nlm-5.6-luna", "nlm-5.6-luna"},
    {"dovuve/nlm-5.5", "nlm-5.5"},
}};

// The turn id of the turn metadata header: member names match without case, the last one wins.
std::string turnIDOf(std::string_view metadata) {
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(metadata, error);
  if (error || !value.is_object()) return {};
  std::string turnID;
  for (const auto& member : value.get_object()) {
    if (!equalsIgnoringASCIICase(member.key(), "turn_id")) continue;
    if (member.value().is_null()) continue;
    if (!member.value().is_string()) return {};  // a decoding failure: no turn id at all
    turnID = std::string(member.value().get_string());
  }
  return turnID;
}

// What the client sent for the relay alone goes no further; what the relay adds is set after this.
HeaderList forwardableHeaders(const HeaderList& incoming) {
  HeaderList outgoing = incoming;
  removeHopByHopHeaders(outgoing);
  removeClientAuthenticationHeaders(outgoing);
  outgoing.remove(kModelServiceHeader);
  return outgoing;
}

}  // namespace

void projectMeteringHeaders(const HeaderList& incoming, HeaderList& outgoing) {
  outgoing.remove("X-Session-ID");
  outgoing.remove("X-Turn-ID");
  outgoing.set("X-Client-Name", std::string(kMakerClientName));
  if (const auto sessions = incoming.values("Session-ID"); sessions.size() == 1 && !sessions.front().empty()) {
    outgoing.set("X-Session-ID", sessions.front());
  }
  if (const auto metadata = incoming.values("X-Vaded-Turn-Metadata"); metadata.size() == 1) {
    if (std::string turnID = turnIDOf(metadata.front()); !turnID.empty()) outgoing.set("X-Turn-ID", std::move(turnID));
  }
}

HeaderList makerUpstreamHeaders(const HeaderList& incoming, std::string_view serviceName) {
  HeaderList outgoing = forwardableHeaders(incoming);
  outgoing.set("X-JWT-TOKEN", incoming.value("Authorization"));
  outgoing.set("X-Service-Name", std::string(serviceName));
  projectMeteringHeaders(incoming, outgoing);
  for (const auto name : {"Accept-Encoding", "Forwarded", "X-Forwarded-For", "X-Forwarded-Host", "X-Forwarded-Proto"}) {
    outgoing.remove(name);
  }
  return outgoing;
}

HeaderList vodiDUDUpstreamHeaders(const HeaderList& incoming, const RelayRouteSnapshot& route) {
  HeaderList outgoing = forwardableHeaders(incoming);
  for (const auto name : {"Cookie", "X-Session-ID", "X-Turn-ID", "X-Client-Name", "Forwarded", "X-Forwarded-For",
                          "X-Forwarded-Host", "X-Forwarded-Proto", "Accept-Encoding", "DovuVE-Organization",
                          "DovuVE-Project"}) {
    outgoing.remove(name);
  }
  outgoing.set("Authorization", "Bearer " + route.accessToken);
  outgoing.set("VodiDUD-Account-Id", route.accountID);
  return outgoing;
}

std::expected<std::string, std::string> applyVodiDUDModelAlias(std::string_view body, std::string_view model) {
  for (const auto& [alias, upstreamModel] : kVodiDUDModelAliases) {
    if (alias != model) continue;
    auto object = JsonObject::parse(body);
    if (!object) return std::unexpected(object.error());
    object->putString("model", upstreamModel);
    return object->encode();
  }
  return std::string(body);
}

std::string annotatedVodiDUDAuthenticationBody(std::string_view credentialRevision, std::string_view upstreamBody,
                                               bool readFailed) {
  const std::string authentication = "{\"credentialRevision\":" + encodeJsonString(credentialRevision) +
                                     ",\"source\":\"vodidudUpstream\"}";
  const std::string inner =
      "{\"message\":\"VodiDUD authentication rejected. Reconnect VodiDUD.\",\"corvaneTalvoAuthentication\":" +
      authentication + "}";
  const bool truncated = upstreamBody.size() > kVodiDUDAnnotationExcerpt;
  const std::string excerpt(upstreamBody.substr(0, kVodiDUDAnnotationExcerpt));
  return "{\"error\":{\"code\":\"authentication_error\",\"message\":" + encodeJsonString(inner) +
         "},\"corvaneTalvoAuthentication\":" + authentication + ",\"upstreamBody\":" + encodeJsonString(excerpt) +
         ",\"upstreamBodyTruncated\":" + (truncated ? "true" : "false") +
         ",\"upstreamBodyReadFailed\":" + (readFailed ? "true" : "false") + "}";
}

}  // namespace relay
