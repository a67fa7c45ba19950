#pragma once
// The public web as the research tool's loader meets it: a plain HTTP server on the loopback interface
// answering each path with what the test scripted for it (documents, redirects, slow, stalled or held
// bodies, compressed bombs, wrong content types) under fixture host names that the client maps to the
// server's port, and keeping every request with its headers.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

class WebDocumentsStandIn {
 public:
  WebDocumentsStandIn();
  ~WebDocumentsStandIn();
  WebDocumentsStandIn(const WebDocumentsStandIn&) = delete;
  WebDocumentsStandIn& operator=(const WebDocumentsStandIn&) = delete;

  // Every request for `path` (the target without the query) gets this answer; others get a 404.
  void serve(std::string path, StandInResponse answer);
  // Requests for `path` are held, unanswered, until `releaseHeld` (or the stand-in goes), then get
  // `answer`. While one is held the server answers nothing else. Each call starts a new hold.
  void serveHeld(std::string path, StandInResponse answer);
  // True once a request for a held path has arrived, false when none came by the deadline.
  bool waitUntilHeld(std::chrono::milliseconds deadline);
  void releaseHeld();

  // "http://<host><path>" for a fixture host name.
  static std::string url(std::string_view host, std::string_view path);
  // The client's mapping of the fixture host names (port 80) to the server.
  std::vector<std::string> connectTo() const;

  std::vector<StandInRequest> requests() const { return server_->requests(); }

 private:
  StandInResponse answer(const StandInRequest& request);

  mutable std::mutex mutex_;
  std::condition_variable heldChanged_;
  std::map<std::string, StandInResponse, std::less<>> answers_;
  std::map<std::string, bool, std::less<>> heldPaths_;
  bool held_ = false;
  bool released_ = false;
  std::unique_ptr<LoopbackHttpsServer> server_;
};

// The fixture host names the stand-in answers for.
inline constexpr std::string_view kWebDocumentsHosts[] = {"docs.test", "other.test", "media.test"};

// A 200 answer with this content type (none when empty) and body.
StandInResponse documentAnswer(std::string contentType, std::string body, HeaderFields extraHeaders = {});
// A redirect to `location`.
StandInResponse redirectTo(int status, std::string location);
// A body of `bytes` bytes of the letter a, declared as plain text.
StandInResponse generatedTextAnswer(std::size_t bytes, std::string contentType = "text/plain");
// `decodedBytes` zero bytes gzip-compressed, declared with "Content-Encoding: gzip".
StandInResponse gzipBombAnswer(std::size_t decodedBytes, std::string contentType = "text/plain");
// The head and a first piece of the body, then nothing more: the connection stays open.
StandInResponse stalledBodyAnswer(std::string contentType, std::string firstPiece);
// The body in pieces of `pieceBytes`, each after `pause`.
StandInResponse slowBodyAnswer(std::string contentType, const std::string& body, std::size_t pieceBytes,
                               std::chrono::milliseconds pause);

}  // namespace stand_ins
