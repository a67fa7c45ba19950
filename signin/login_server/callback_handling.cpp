#include "signin/login_server/callback_handling.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/login_server/code_exchange.hpp"
#include "signin/login_server/login_error_response.hpp"
#include "signin/login_server/success_url.hpp"
#include "signin/oauth/callback_parameters.hpp"
#include "foundation/text/form_urlencoded.hpp"
#include "signin/pages/login_pages.hpp"

namespace vaded_login::server {
namespace {

constexpr std::string_view kOnboardingSuffix = ".onboarding_entrypoint=life_sciences";

void writeErrorLine(std::string_view prefix, std::string_view text) {
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(text.size()),
               text.data());
}

// "/success" and "/cancel" sit on a well-known port that any web page can reach: only a request that
// carries this run's state (which only the authorization redirect and the newer sign-in know) may end it.
bool carriesExpectedState(std::string_view query, std::string_view expected_state) {
  std::optional<std::string> state;
  for (auto& [name, value] : foundation::text::formUrldecode(query)) {
    if (name == "state") state = std::move(value);
  }
  return state && *state == expected_state;
}

RequestOutcome stateMismatch() { return {RequestOutcome::Respond{400, "State mismatch"}}; }

}  // namespace

RoutedRequest route_request_target(std::string_view target) {
  RoutedRequest routed;
  const std::string absolute = "http://localhost" + std::string(target);
  const auto parsed = boost::urls::parse_uri(absolute);
  if (!parsed) {
    routed.parse_error = parsed.error().message();
    return routed;
  }
  boost::urls::url url(*parsed);
  url.normalize_path();
  routed.path = std::string(url.encoded_path());
  routed.query = url.has_query() ? std::string(url.encoded_query()) : std::string();
  if (routed.path == "/auth/callback") {
    routed.route = RoutedRequest::Route::Callback;
  } else if (routed.path == "/success") {
    routed.route = RoutedRequest::Route::Success;
  } else if (routed.path == "/cancel") {
    routed.route = RoutedRequest::Route::Cancel;
  } else {
    routed.route = RoutedRequest::Route::NotFound;
  }
  return routed;
}

std::expected<void, std::string> ensure_workspace_account_allowed(
    const std::optional<std::vector<std::string>>& allowed_workspace_ids, std::string_view account_id) {
  if (!allowed_workspace_ids) return {};
  if (std::ranges::find(*allowed_workspace_ids, account_id) != allowed_workspace_ids->end()) return {};
  return std::unexpected(fmt::format("Login is restricted to workspace id(s) {}.", fmt::join(*allowed_workspace_ids, ", ")));
}

std::expected<void, std::string> ensure_workspace_allowed(const std::optional<std::vector<std::string>>& allowed_workspace_ids,
                                                          std::string_view id_token) {
  if (!allowed_workspace_ids) return {};
  const auto claims = success_page::jwt_auth_claims(id_token);
  const std::string* accountId = claims ? foundation::findString(*claims, "vodidud_account_id") : nullptr;
  if (!accountId) {
    return std::unexpected(std::string(
        "Login is restricted to a specific workspace, but the token did not include an vodidud_account_id claim."));
  }
  return ensure_workspace_account_allowed(allowed_workspace_ids, *accountId);
}

std::string oauth_callback_error_message(std::string_view error_code, std::optional<std::string_view> error_description) {
  if (is_missing_vaded_entitlement_error(error_code, error_description)) {
    return "Vaded is not enabled for your workspace. Contact your workspace administrator to request access to Vaded.";
  }
  if (error_description && !foundation::text::isBlank(*error_description)) {
    return "Sign-in failed: " + std::string(*error_description);
  }
  return "Sign-in failed: " + std::string(error_code);
}

boost::asio::awaitable<RequestOutcome> process_request(std::string target, const CallbackContext& context) {
  const RoutedRequest routed = route_request_target(target);
  switch (routed.route) {
    case RoutedRequest::Route::BadRequest:
      writeErrorLine("URL parse error: ", routed.parse_error);
      co_return RequestOutcome{RequestOutcome::Respond{400, "Bad Request"}};
    case RoutedRequest::Route::NotFound:
      co_return RequestOutcome{RequestOutcome::Respond{404, "Not Found"}};
    case RoutedRequest::Route::Success: {
      if (!carriesExpectedState(routed.query, context.expected_state)) co_return stateMismatch();
      bool streamlined = false;
      for (const auto& [name, value] : foundation::text::formUrldecode(routed.query)) {
        if (name == "vaded_streamlined_login" && value == "true") streamlined = true;
      }
      const std::string_view page = streamlined ? streamlined_success_page() : success_page();
      co_return RequestOutcome{RequestOutcome::RespondAndExit{
          {{"Content-Type", "text/html; charset=utf-8"}}, std::string(page), std::expected<void, IoError>()}};
    }
    case RoutedRequest::Route::Cancel:
      if (!carriesExpectedState(routed.query, context.expected_state)) co_return stateMismatch();
      co_return RequestOutcome{RequestOutcome::RespondAndExit{
          {}, "Login cancelled", std::unexpected(IoError{IoError::Kind::Interrupted, "Login cancelled"})}};
    case RoutedRequest::Route::Callback:
      break;
  }

  oauth::CallbackParameters parameters = oauth::CallbackParameters::from_query(routed.query);
  bool lifeSciencesOnboarding = false;
  if (parameters.state && parameters.state->size() >= kOnboardingSuffix.size() &&
      parameters.state->ends_with(kOnboardingSuffix) &&
      std::string_view(*parameters.state).substr(0, parameters.state->size() - kOnboardingSuffix.size()) ==
          context.expected_state) {
    parameters.state->resize(parameters.state->size() - kOnboardingSuffix.size());
    lifeSciencesOnboarding = true;
  }
  const oauth::CallbackValidation validation = parameters.validate(context.expected_state);
  using V = oauth::CallbackValidation;
  if (std::holds_alternative<V::StateMismatch>(validation.verdict)) co_return stateMismatch();
  if (const auto* providerError = std::get_if<V::ProviderError>(&validation.verdict)) {
    const std::string message = oauth_callback_error_message(providerError->error, providerError->error_description);
    writeErrorLine("OAuth callback error: ", message);
    co_return login_error_response(message, IoError::Kind::PermissionDenied, providerError->error,
                                   providerError->error_description);
  }
  if (std::holds_alternative<V::MissingCode>(validation.verdict)) {
    co_return login_error_response("Missing authorization code. Sign-in could not be completed.", IoError::Kind::InvalidData,
                                   "missing_authorization_code", std::nullopt);
  }
  const std::string code(std::get<V::Code>(validation.verdict).code);

  const ServerOptions& options = context.options;
  auto exchanging = context.blocking.run([&options, &context, code] {
    return exchange_code_for_tokens(options.issuer, options.client_id, context.redirect_uri, context.pkce, code,
                                    options.send_token_request);
  });
  auto tokens = co_await std::move(exchanging);
  if (!tokens) {
    writeErrorLine("Token exchange error: ", tokens.error());
    co_return login_error_response("Token exchange failed: " + tokens.error(), IoError::Kind::Other, "token_exchange_failed",
                                   std::nullopt);
  }
  if (auto allowed = ensure_workspace_allowed(options.allowed_workspace_ids, tokens->id_token); !allowed) {
    writeErrorLine("Workspace restriction error: ", allowed.error());
    co_return login_error_response(allowed.error(), IoError::Kind::PermissionDenied, "workspace_restriction", std::nullopt);
  }
  auto keying = context.blocking.run([&options, idToken = tokens->id_token] {
    return obtain_api_key(options.issuer, options.client_id, idToken, options.send_token_request);
  });
  const auto apiKey = co_await std::move(keying);
  auto persisting = context.blocking.run([&options, &tokens, &apiKey]() -> std::expected<void, IoError> {
    // A save that throws ends this sign-in with its error page, not the whole server.
    try {
      return persist_tokens(options.vaded_home, apiKey ? std::optional<std::string>(*apiKey) : std::nullopt, *tokens,
                            options.save_credentials);
    } catch (const std::exception& failure) {
      return std::unexpected(IoError{IoError::Kind::Other, std::string("persist task failed: ") + failure.what()});
    }
  });
  const auto persisted = co_await std::move(persisting);
  if (!persisted) {
    writeErrorLine("Persist error: ", persisted.error().message);
    co_return login_error_response("Sign-in completed but credentials could not be saved locally.", IoError::Kind::Other,
                                   "persist_failed", persisted.error().message);
  }
  const success_page::SuccessURL success =
      success_page::compose_success_url(context.actual_port, options.issuer, context.expected_state, tokens->id_token,
                                        tokens->access_token, options.vaded_streamlined_login, options.hosted_login_redirect);
  for (const char c : success.url) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      co_return login_error_response("Sign-in completed but redirecting back to Vaded failed.", IoError::Kind::Other,
                                     "redirect_failed", std::nullopt);
    }
  }
  if (success.hosted) co_return RequestOutcome{RequestOutcome::HostedRedirect{success.url, lifeSciencesOnboarding}};
  co_return RequestOutcome{RequestOutcome::Redirect{success.url, lifeSciencesOnboarding}};
}

}  // namespace vaded_login::server
