#include "stand_ins/browser/link_route.hpp"

#include <boost/url/parse.hpp>

namespace stand_ins {

LinkRoute linkRouteOf(const std::string& url, const std::string& connectTo) {
  const auto hostEnd = connectTo.find(':');
  const auto portEnd = hostEnd == std::string::npos ? std::string::npos : connectTo.find(':', hostEnd + 1);
  if (portEnd == std::string::npos) return LinkRoute::desktopBrowser;
  const std::string routedHost = connectTo.substr(0, hostEnd);
  const std::string routedPort = connectTo.substr(hostEnd + 1, portEnd - hostEnd - 1);
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || parsed->scheme() != "https") return LinkRoute::desktopBrowser;
  const std::string port = parsed->has_port() ? std::string(parsed->port()) : "443";
  return parsed->encoded_host() == routedHost && port == routedPort ? LinkRoute::signIn : LinkRoute::desktopBrowser;
}

}  // namespace stand_ins
