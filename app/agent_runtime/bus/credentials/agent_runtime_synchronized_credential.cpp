#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"

namespace wayfern {

std::string_view runtimeApiKey(std::string_view accessToken) {
  constexpr std::string_view bearer = "Bearer ";
  if (accessToken.starts_with(bearer)) accessToken.remove_prefix(bearer.size());
  return accessToken;
}

AgentRuntimeSynchronizedCredential AgentRuntimeSynchronizedCredential::of(const AgentRuntimeGeneration& generation,
                                                                          const CorvaneAccessToken& token) {
  return {generation, foundation::sha256(runtimeApiKey(token.rawValue)), token.epoch};
}

}  // namespace wayfern
