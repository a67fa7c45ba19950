#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"

#include <string>

namespace wayfern {

using Identity = AgentRuntimeServerRequestIdentity;
using IdentityFailure = AgentRuntimeServerRequestIdentityFailure;

std::expected<Identity, IdentityFailure> Identity::init(VadedRequestID requestID, std::string_view method,
                                                const std::optional<VadedJSONValue>& params) {
  const auto known = agentRuntimeServerRequestMethodFromWireName(method);
  if (!known) return std::unexpected(IdentityFailure::unsupportedMethod(std::string(method)));
  const VadedJSONObject* object = params ? params->ifObject() : nullptr;
  if (object == nullptr) return std::unexpected(IdentityFailure::expectedParamsObject(*known));
  auto threadID = readThreadID(*object, *known);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  auto scope = AgentRuntimeServerRequestScope::decode(*known, std::move(*threadID), *object);
  if (!scope) return std::unexpected(std::move(scope.error()));
  auto digest = AgentRuntimeOperationDigest::init(*known, *params);
  if (!digest) return std::unexpected(std::move(digest.error()));
  return Identity{std::move(requestID), *known, std::move(*scope), std::move(*digest)};
}

std::expected<ThreadID, IdentityFailure> Identity::readThreadID(const VadedJSONObject& params,
                                                        AgentRuntimeServerRequestMethod method) {
  const std::string* text = foundation::findString(params, "threadId");
  if (text == nullptr) return std::unexpected(IdentityFailure::missingIdentityField(method, "threadId"));
  auto threadID = ThreadID::initValidatingAppServerValue(*text);
  if (!threadID) return std::unexpected(IdentityFailure::invalidThreadIdentifier(method, threadID.error()));
  return std::move(*threadID);
}

std::expected<AgentRuntimeOpaqueServerRequestID, IdentityFailure> Identity::readRequiredField(
    std::string_view name, const VadedJSONObject& params, AgentRuntimeServerRequestMethod method) {
  const std::string* text = foundation::findString(params, name);
  if (text == nullptr) return std::unexpected(IdentityFailure::missingIdentityField(method, std::string(name)));
  auto value = AgentRuntimeOpaqueServerRequestID::init(*text);
  if (!value) return std::unexpected(IdentityFailure::emptyIdentityField(std::string(name)));
  return std::move(*value);
}

std::expected<std::optional<AgentRuntimeOpaqueServerRequestID>, IdentityFailure> Identity::readOptionalField(
    std::string_view name, const VadedJSONObject& params, AgentRuntimeServerRequestMethod method) {
  const auto member = params.find(name);
  if (member == params.end() || member->second.isNull()) return std::nullopt;
  return readRequiredField(name, params, method);
}

}  // namespace wayfern
