#pragma once
// The maker's update host for tests: HTTPS on the test certificate authority under the host name
// `kHostName`, which clients reach through their connect-to table. It serves what each path was given
// (feeds, archives, redirects, odd answers) and 404 elsewhere.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

class UpdateFeedHost {
 public:
  static constexpr std::string_view kHostName = "corvane-talvo.invalid";

  UpdateFeedHost();

  // Later requests for `path` get `response`.
  void serve(const std::string& path, StandInResponse response);
  void serveBody(const std::string& path, std::string body);
  // A 302 to `location`.
  void redirect(const std::string& path, std::string location);

  std::string url(std::string_view path) const;
  // For the client's connect-to table: the host name's port 443 goes to the loopback port.
  std::vector<std::string> connectTo() const;
  std::vector<StandInRequest> requests() const { return server_.requests(); }

 private:
  StandInResponse answer(const StandInRequest& request);

  mutable std::mutex lock_;
  std::map<std::string, StandInResponse, std::less<>> routes_;
  LoopbackHttpsServer server_;
};

}  // namespace stand_ins
