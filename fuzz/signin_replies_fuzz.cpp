// The sign-in program's readers of what the account service answers: the token endpoint's tokens and
// API key, a rejected token request's error body, and the usage reply with its rate-limit snapshots.
// None may crash; an error's shown texts never hold a secret of the request, in any of its spellings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "signin/backend/rate_limit_snapshot.hpp"
#include "signin/oauth/token_error_detail.hpp"
#include "signin/oauth/token_replies.hpp"

namespace {

// The request's secrets as the seeds spell them; none shares a character with the redaction mark.
const std::vector<std::string> kRequestSecrets{"code-8b1f2c", "vrf-9q2z-7k/x"};

void checkRedacted(std::string_view shown, std::string_view input) {
  for (const auto& secret : kRequestSecrets) {
    if (shown.find(secret) != std::string_view::npos) {
      std::fprintf(stderr, "a shown error text holds a request secret: %.*s\ninput: %.*s\n", static_cast<int>(shown.size()),
                   shown.data(), static_cast<int>(input.size()), input.data());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)vaded_login::oauth::read_exchanged_tokens(body);
  (void)vaded_login::oauth::read_exchange_resp(body);

  const auto detail = vaded_login::oauth::TokenErrorDetail::parse(body, kRequestSecrets);
  if (detail.message.empty()) std::abort();
  checkRedacted(detail.message, body);
  checkRedacted(detail.debug_string(), body);

  if (auto reply = vaded_backend_client::read_rate_limit_status(body)) {
    const auto additional = reply->additional_rate_limits ? reply->additional_rate_limits->size() : 0;
    const auto snapshots = vaded_backend_client::rate_limit_snapshots_from_reply(std::move(*reply));
    if (snapshots.size() != 1 + additional) {
      std::fprintf(stderr, "%zu snapshots for %zu additional limits\n", snapshots.size(), additional);
      std::abort();
    }
  }
  return 0;
}
