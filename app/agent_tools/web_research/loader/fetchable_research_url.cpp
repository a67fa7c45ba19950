#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <string>

#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"

namespace wayfern {

bool isFetchableResearchURL(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return false;
  std::string scheme(parsed->scheme());
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  if (!parsed->has_authority() || parsed->encoded_host().empty()) return false;
  return !parsed->has_userinfo();
}

}  // namespace wayfern
