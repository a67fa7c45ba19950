#pragma once
// Why a request through the route-aware client pool failed.
#include <optional>
#include <string>

#include "signin/http/io_error.hpp"
#include "signin/http/outbound_proxy.hpp"
#include "signin/http/transport_error.hpp"

namespace vaded_http_client {

struct RouteAwareRequestError {
  enum class Case { Request, Route, Build, UnsupportedRedirectScheme, TooManyRedirects };
  // The two ways choosing a hop's client fails.
  enum class RouteFailure { Resolve, Build };

  Case kind;
  std::optional<TransportError> transport = {};  // Request
  RouteFailure route_failure = RouteFailure::Resolve;
  std::optional<IoError> resolve_error = {};                          // Route / Resolve
  std::optional<BuildRouteAwareHttpClientError> build_error = {};    // Route / Build
  std::string detail = {};  // Build: the header problem; UnsupportedRedirectScheme: the scheme

  static RouteAwareRequestError request(TransportError error) { return {Case::Request, std::move(error)}; }
  static RouteAwareRequestError resolve(IoError error) {
    return {Case::Route, std::nullopt, RouteFailure::Resolve, std::move(error)};
  }
  static RouteAwareRequestError build_route(BuildRouteAwareHttpClientError error) {
    return {Case::Route, std::nullopt, RouteFailure::Build, std::nullopt, std::move(error)};
  }
  static RouteAwareRequestError build(std::string detail) {
    return {Case::Build, std::nullopt, RouteFailure::Resolve, std::nullopt, std::nullopt, std::move(detail)};
  }
  static RouteAwareRequestError unsupported_redirect_scheme(std::string scheme) {
    return {Case::UnsupportedRedirectScheme, std::nullopt, RouteFailure::Resolve, std::nullopt, std::nullopt,
            std::move(scheme)};
  }
  static RouteAwareRequestError too_many_redirects() { return {Case::TooManyRedirects}; }

  std::string text() const;
  // The case name and its payload's debug form: Build("...") or TooManyRedirects.
  std::string debug_text() const;
};

}  // namespace vaded_http_client
