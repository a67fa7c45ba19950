#include "signin/login_server/login_error_response.hpp"

#include "signin/pages/html_escape.hpp"
#include "signin/pages/login_pages.hpp"

namespace vaded_login::server {

RequestOutcome login_error_response(std::string_view message, IoError::Kind kind, std::optional<std::string_view> error_code,
                                    std::optional<std::string_view> error_description) {
  const std::string_view code = error_code.value_or("unknown_error");
  LoginErrorPageValues values;
  if (is_missing_vaded_entitlement_error(code, error_description)) {
    values = {"You do not have access to Vaded", "This account is not currently authorized to use Vaded in this workspace.",
              code, "Contact your workspace administrator to request access to Vaded.",
              "Contact your workspace administrator to get access to Vaded, then return to Vaded and try again."};
  } else {
    values = {"Sign-in could not be completed", message, code, error_description.value_or(message),
              "Return to Vaded to retry, switch accounts, or contact your workspace admin if access is restricted."};
  }
  const std::string title = html_escape(values.error_title);
  const std::string shownMessage = html_escape(values.error_message);
  const std::string shownCode = html_escape(values.error_code);
  const std::string description = html_escape(values.error_description);
  const std::string help = html_escape(values.error_help);
  return {RequestOutcome::RespondAndExit{{{"Content-Type", "text/html; charset=utf-8"}},
                                         render_login_error_page({title, shownMessage, shownCode, description, help}),
                                         std::unexpected(IoError{kind, std::string(message)})}};
}

}  // namespace vaded_login::server
