#pragma once
// The maker's download host for tests: HTTPS on the test certificate authority under `kHostName`,
// reached through the client's connect-to table. It serves a published file whole (200), its rest for a
// "Range: bytes=N-" whose "If-Range" matches the file's ETag (206; the whole file when it does not
// match), 416 for a range past its end and 404 elsewhere. Each request of a path first takes the next
// scripted step, if any: an answer with another status, a drop or a stall after some bytes, a redirect,
// or the usual answer sent slowly.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

struct DownloadStep {
  enum class Kind {
    status,      // answers `status` with a short body
    dropAfter,   // the usual answer, its connection closed after `bytes` body bytes
    stallAfter,  // the usual answer, nothing more after `bytes` body bytes
    redirect,    // a 302 to `location`
    paced,       // the usual answer, `bytes` body bytes at a time with `pause` before each next piece
  };
  Kind kind = Kind::status;
  int status = 404;
  std::size_t bytes = 0;
  std::chrono::milliseconds pause{0};
  std::string location = {};
};

class DownloadHost {
 public:
  static constexpr std::string_view kHostName = "corvane-talvo.invalid";

  DownloadHost();

  // Later requests for `path` get `content`, validated by `etag` (a strong tag, quotes included).
  void publish(const std::string& path, std::string content, std::string etag);
  // The next requests for `path` take these steps in turn, before the published file is served again.
  void script(const std::string& path, std::vector<DownloadStep> steps);

  std::string url(std::string_view path) const;
  // For the client's connect-to table: the host name's port 443 goes to the loopback port.
  std::vector<std::string> connectTo() const { return {connectTo(kHostName)}; }
  // The same for another name on the test certificate (the build's download origin).
  std::string connectTo(std::string_view hostName) const;
  std::uint16_t port() const { return server_.port(); }
  std::vector<StandInRequest> requests() const { return server_.requests(); }

 private:
  struct Published {
    std::string content;
    std::string etag;
  };
  StandInResponse answer(const StandInRequest& request);
  StandInResponse served(const StandInRequest& request, const Published& file) const;

  mutable std::mutex lock_;
  std::map<std::string, Published, std::less<>> files_;
  std::map<std::string, std::deque<DownloadStep>, std::less<>> scripts_;
  LoopbackHttpsServer server_;
};

}  // namespace stand_ins
