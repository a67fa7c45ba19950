#include "signin/http/status_text.hpp"

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

namespace vaded_http_client {

std::string status_text(int status) {
  const auto reason = boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(static_cast<unsigned>(status)));
  const bool known = reason != "<unknown-status>";
  return fmt::format("{} {}", status, known ? std::string_view(reason.data(), reason.size()) : "<unknown status code>");
}

}  // namespace vaded_http_client
