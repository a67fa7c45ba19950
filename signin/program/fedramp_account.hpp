#pragma once
namespace vaded_login::auth {
class VadedAuth;
}

namespace corvane_talvo_vodidud_login {

// The FedRAMP flag of a credential: the ID token's for the VodiDUD kinds, the stored record's for an
// agent identity, the metadata's for a personal access token; the other kinds have none.
bool is_fedramp_account(const vaded_login::auth::VadedAuth& credential);

}  // namespace corvane_talvo_vodidud_login
