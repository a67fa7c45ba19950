#include "stand_ins/web_documents/web_documents_stand_in.hpp"

#include <zlib.h>

#include <stdexcept>

namespace stand_ins {
namespace {

// How long a held request waits for its release at most, so a test that forgets it still ends.
constexpr std::chrono::seconds kLongestHold{30};

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

std::string gzipped(std::size_t zeroBytes) {
  z_stream stream{};
  // Window bits 15 + 16: the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start a gzip stream");
  }
  const std::string zeros(1 << 20, '\0');
  std::string compressed;
  char out[1 << 16];
  std::size_t left = zeroBytes;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t piece = std::min(left, zeros.size());
    left -= piece;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(piece);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      compressed.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return compressed;
}

}  // namespace

WebDocumentsStandIn::WebDocumentsStandIn()
    : server_(std::make_unique<LoopbackHttpsServer>(std::nullopt,
                                                    [this](const StandInRequest& request) { return answer(request); })) {}

WebDocumentsStandIn::~WebDocumentsStandIn() {
  releaseHeld();
  server_.reset();
}

void WebDocumentsStandIn::serve(std::string path, StandInResponse answer) {
  const std::lock_guard lock(mutex_);
  heldPaths_.erase(path);
  answers_.insert_or_assign(std::move(path), std::move(answer));
}

void WebDocumentsStandIn::serveHeld(std::string path, StandInResponse answer) {
  const std::lock_guard lock(mutex_);
  heldPaths_.insert_or_assign(path, true);
  // A new hold: earlier holds and releases count no more.
  held_ = false;
  released_ = false;
  answers_.insert_or_assign(std::move(path), std::move(answer));
}

bool WebDocumentsStandIn::waitUntilHeld(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  return heldChanged_.wait_for(lock, deadline, [this] { return held_; });
}

void WebDocumentsStandIn::releaseHeld() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  heldChanged_.notify_all();
}

std::string WebDocumentsStandIn::url(std::string_view host, std::string_view path) {
  return "http://" + std::string(host) + std::string(path);
}

std::vector<std::string> WebDocumentsStandIn::connectTo() const {
  std::vector<std::string> entries;
  for (const std::string_view host : kWebDocumentsHosts) {
    entries.push_back(std::string(host) + ":80:127.0.0.1:" + std::to_string(server_->port()));
  }
  return entries;
}

StandInResponse WebDocumentsStandIn::answer(const StandInRequest& request) {
  std::unique_lock lock(mutex_);
  const auto found = answers_.find(pathOf(request.target));
  if (found == answers_.end()) return StandInResponse{404, {{"Content-Type", "text/plain"}}, "no such fixture"};
  if (heldPaths_.contains(found->first)) {
    held_ = true;
    heldChanged_.notify_all();
    heldChanged_.wait_for(lock, kLongestHold, [this] { return released_; });
  }
  return found->second;
}

StandInResponse documentAnswer(std::string contentType, std::string body, HeaderFields extraHeaders) {
  StandInResponse answer{200, std::move(extraHeaders), std::move(body)};
  if (!contentType.empty()) answer.headers.emplace_back("Content-Type", std::move(contentType));
  return answer;
}

StandInResponse redirectTo(int status, std::string location) {
  return StandInResponse{status, {{"Location", std::move(location)}}, {}};
}

StandInResponse generatedTextAnswer(std::size_t bytes, std::string contentType) {
  return documentAnswer(std::move(contentType), std::string(bytes, 'a'));
}

StandInResponse gzipBombAnswer(std::size_t decodedBytes, std::string contentType) {
  return documentAnswer(std::move(contentType), gzipped(decodedBytes), {{"Content-Encoding", "gzip"}});
}

StandInResponse stalledBodyAnswer(std::string contentType, std::string firstPiece) {
  StandInResponse answer = documentAnswer(std::move(contentType), {});
  answer.chunks.push_back({std::move(firstPiece), {}});
  answer.streamEnd = StandInStreamEnd::stall;
  return answer;
}

StandInResponse slowBodyAnswer(std::string contentType, const std::string& body, std::size_t pieceBytes,
                               std::chrono::milliseconds pause) {
  StandInResponse answer = documentAnswer(std::move(contentType), {});
  for (std::size_t offset = 0; offset < body.size(); offset += pieceBytes) {
    answer.chunks.push_back({body.substr(offset, pieceBytes), pause});
  }
  return answer;
}

}  // namespace stand_ins
