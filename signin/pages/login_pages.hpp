#pragma once
// What the browser is finally shown: the error page (filled through the template engine) and the two
// success pages served on "/success".
#include <optional>
#include <string>
#include <string_view>

namespace vaded_login::server {

struct LoginErrorPageValues {
  std::string_view error_title;
  std::string_view error_message;
  std::string_view error_code;
  std::string_view error_description;
  std::string_view error_help;
};

// The values are inserted as given: callers escape them with html_escape first.
std::string render_login_error_page(const LoginErrorPageValues& values);

std::string_view success_page();
std::string_view streamlined_success_page();

// The authorization service's refusal of an account without the entitlement: code "access_denied"
// and a description that contains "missing_vaded_entitlement" in any ASCII case.
bool is_missing_vaded_entitlement_error(std::string_view error_code, std::optional<std::string_view> description);

}  // namespace vaded_login::server
