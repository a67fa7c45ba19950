#pragma once
// The identity of an access token the bus pushed to the runtime: the runtime generation, the
// SHA-256 of the token text without one leading "Bearer ", and the token's credential epoch. The
// token itself is never kept.
#include <string_view>

#include "app/shared_values/account/corvane_access_token.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/crypto/sha256.hpp"

namespace wayfern {

struct AgentRuntimeSynchronizedCredential {
  AgentRuntimeGeneration generation;
  foundation::Sha256Digest digest{};
  CorvaneCredentialEpoch epoch;

  static AgentRuntimeSynchronizedCredential of(const AgentRuntimeGeneration& generation,
                                               const CorvaneAccessToken& token);

  friend bool operator==(const AgentRuntimeSynchronizedCredential&,
                         const AgentRuntimeSynchronizedCredential&) = default;
};

// The token text the runtime receives as its API key: without one leading "Bearer " (exactly those
// seven characters).
std::string_view runtimeApiKey(std::string_view accessToken);

}  // namespace wayfern
