#include "signin/http/route_aware_request_error.hpp"

#include <fmt/format.h>

namespace vaded_http_client {

std::string RouteAwareRequestError::text() const {
  switch (kind) {
    case Case::Request:
      return transport ? transport->text() : std::string();
    case Case::Route:
      if (route_failure == RouteFailure::Build && build_error) return build_error->text();
      return "failed to resolve the outbound proxy route: " + (resolve_error ? resolve_error->message : std::string());
    case Case::Build:
      return "failed to build route-aware request: " + detail;
    case Case::UnsupportedRedirectScheme:
      return "redirect target uses unsupported URL scheme: " + detail;
    case Case::TooManyRedirects:
      break;
  }
  return "too many redirects";
}

std::string RouteAwareRequestError::debug_text() const {
  switch (kind) {
    case Case::Request:
      return fmt::format("Request({:?})", transport ? transport->text() : std::string());
    case Case::Route:
      return route_failure == RouteFailure::Build ? fmt::format("Route(Build({:?}))", text())
                                                  : fmt::format("Route(Resolve({:?}))", resolve_error ? resolve_error->message : std::string());
    case Case::Build:
      return fmt::format("Build({:?})", detail);
    case Case::UnsupportedRedirectScheme:
      return fmt::format("UnsupportedRedirectScheme({:?})", detail);
    case Case::TooManyRedirects:
      break;
  }
  return "TooManyRedirects";
}

}  // namespace vaded_http_client
