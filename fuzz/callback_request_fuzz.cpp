// Arbitrary bytes as a request to the sign-in's callback server: the HTTP parse with the server's bounds,
// the routing of the target and the reading and judging of the callback query. Any input must end in a
// route, never a crash or a hang; decoded values must be valid UTF-8; and only the expected state may
// ever yield a code to exchange.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/utf8.hpp"
#include "signin/login_server/callback_handling.hpp"
#include "signin/login_server/callback_request.hpp"
#include "signin/oauth/callback_parameters.hpp"

namespace {

constexpr std::string_view kExpectedState = "expected-state";

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void judge(std::string_view target, std::string_view input) {
  const auto routed = vaded_login::server::route_request_target(target);
  if (routed.route != vaded_login::server::RoutedRequest::Route::Callback) return;
  const auto parameters = vaded_login::oauth::CallbackParameters::from_query(routed.query);
  for (const auto* value : {&parameters.code, &parameters.state, &parameters.error, &parameters.error_description}) {
    if (*value && !foundation::text::isValidUTF8(**value)) violated("a decoded value is not valid UTF-8", input);
  }
  const auto validation = parameters.validate(kExpectedState);
  using V = vaded_login::oauth::CallbackValidation;
  if (!std::holds_alternative<V::StateMismatch>(validation.verdict) && parameters.state != kExpectedState) {
    violated("a callback without the expected state was accepted", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto target = vaded_login::server::parse_callback_request_target(input)) judge(*target, input);
  // The bytes as a target too, so the fuzzer reaches the query reading without forming a request.
  judge(input, input);
  return 0;
}
