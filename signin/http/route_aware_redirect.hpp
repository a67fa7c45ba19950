#pragma once
// The rules for following a redirect safely: which answers are followed, where they lead, what the
// follow-up request is, and which headers may travel to the next URL. Pure functions over URLs (texts,
// parsed here) and header maps.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "signin/http/http_request.hpp"

namespace boost::urls {
class url_view;
}

namespace vaded_http_client {

// 301, 302, 303, 307 and 308; never 300, 304, 305 or 306.
bool is_followable_redirect_status(int status);

// Same scheme, host and port, where a missing port counts as its scheme's default (80 http and ws,
// 443 https and wss, 21 ftp). Path, query, fragment and user information are not compared.
bool same_origin(std::string_view a, std::string_view b);

// The response's first Location, resolved against the response's URL; none when it holds a byte other
// than tab or 0x20 to 0x7E, or does not resolve.
std::optional<std::string> redirect_url(const HttpResponse& response);

// The follow-up of a redirect with this status to `next`: 303 (and 301/302 after POST) becomes GET
// (HEAD stays HEAD) without body and content headers; 301/302 otherwise, 307 and 308 repeat the request.
std::optional<HttpRequest> redirect_request(int status, const HttpRequest& previous, const std::string& next);

// Across origins: removes the credential headers (authorization, cookie, proxy-authorization,
// www-authenticate, cookie2) and the further names given (the headers an authentication provider added).
void remove_sensitive_headers(HeaderMap& headers, std::string_view previous, std::string_view next,
                            std::span<const std::string> further_sensitive_names = {});

// Sets Referer to the previous URL without user information and fragment (the origin alone across
// origins); none from https to http.
void insert_referer(HeaderMap& headers, std::string_view previous, std::string_view next);

// The URL without user information and fragment; with `origin_only`, its scheme, host and port and "/".
std::string url_without_credentials(const boost::urls::url_view& url, bool origin_only);

// The scheme of an absolute URL text, as written; empty when it has none.
std::string url_scheme(std::string_view url);

}  // namespace vaded_http_client
