#include "stand_ins/update_feed_host/update_feed_host.hpp"

#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {

UpdateFeedHost::UpdateFeedHost()
    : server_(testServerIdentity(), [this](const StandInRequest& request) { return answer(request); }) {}

void UpdateFeedHost::serve(const std::string& path, StandInResponse response) {
  std::lock_guard guard(lock_);
  routes_[path] = std::move(response);
}

void UpdateFeedHost::serveBody(const std::string& path, std::string body) {
  serve(path, StandInResponse{.status = 200, .body = std::move(body)});
}

void UpdateFeedHost::redirect(const std::string& path, std::string location) {
  serve(path, StandInResponse{.status = 302, .headers = {{"Location", std::move(location)}}});
}

std::string UpdateFeedHost::url(std::string_view path) const {
  return "https://" + std::string(kHostName) + std::string(path);
}

std::vector<std::string> UpdateFeedHost::connectTo() const {
  return {std::string(kHostName) + ":443:127.0.0.1:" + std::to_string(server_.port())};
}

StandInResponse UpdateFeedHost::answer(const StandInRequest& request) {
  std::lock_guard guard(lock_);
  const auto query = request.target.find('?');
  const auto route = routes_.find(request.target.substr(0, query));
  if (route == routes_.end()) return StandInResponse{.status = 404, .body = "not here"};
  return route->second;
}

}  // namespace stand_ins
