#pragma once
// The stored agent identity: the JWT as received, or the record taken from its claims.
#include <optional>
#include <string>
#include <variant>

#include "signin/plan/plan_type.hpp"

namespace vaded_login::auth::storage {

struct AgentIdentityAuthRecord {
  std::string agent_runtime_id;
  std::string agent_private_key;  // base64 of a PKCS#8 key
  std::string account_id;
  std::string vodidud_user_id;
  std::optional<std::string> email;  // written as "" when absent; "" reads back as absent
  vaded_protocol::account::PlanType plan_type = vaded_protocol::account::PlanType::unknown;
  bool vodidud_account_is_fedramp = false;
  std::optional<std::string> task_id;

  friend bool operator==(const AgentIdentityAuthRecord&, const AgentIdentityAuthRecord&) = default;
};

struct AgentIdentityJwt {
  std::string text;
  friend bool operator==(const AgentIdentityJwt&, const AgentIdentityJwt&) = default;
};

// Stored without a tag: a JSON string is `Jwt`, an object `Record`.
using AgentIdentityStorage = std::variant<AgentIdentityJwt, AgentIdentityAuthRecord>;

}  // namespace vaded_login::auth::storage
