#include "stand_ins/download_host/download_host.hpp"

#include <algorithm>
#include <charconv>

#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {
namespace {

// The N of "bytes=N-", the only form of range a download asks for.
std::optional<std::size_t> rangeStart(const StandInRequest& request) {
  const auto range = request.header("Range");
  if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) return std::nullopt;
  std::size_t start = 0;
  const char* first = range->data() + 6;
  const char* last = range->data() + range->size() - 1;
  const auto [end, error] = std::from_chars(first, last, start);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return start;
}

}  // namespace

DownloadHost::DownloadHost()
    : server_(testServerIdentity(), [this](const StandInRequest& request) { return answer(request); }) {}

void DownloadHost::publish(const std::string& path, std::string content, std::string etag) {
  std::lock_guard guard(lock_);
  files_[path] = Published{std::move(content), std::move(etag)};
}

void DownloadHost::script(const std::string& path, std::vector<DownloadStep> steps) {
  std::lock_guard guard(lock_);
  auto& queue = scripts_[path];
  queue.insert(queue.end(), steps.begin(), steps.end());
}

std::string DownloadHost::url(std::string_view path) const {
  return "https://" + std::string(kHostName) + std::string(path);
}

std::string DownloadHost::connectTo(std::string_view hostName) const {
  return std::string(hostName) + ":443:127.0.0.1:" + std::to_string(server_.port());
}

StandInResponse DownloadHost::served(const StandInRequest& request, const Published& file) const {
  const std::string size = std::to_string(file.content.size());
  StandInResponse response{.status = 200, .headers = {{"ETag", file.etag}, {"Accept-Ranges", "bytes"}},
                           .body = file.content};
  const auto start = rangeStart(request);
  const auto ifRange = request.header("If-Range");
  if (!start || (ifRange && *ifRange != file.etag)) return response;
  if (*start >= file.content.size()) {
    return StandInResponse{.status = 416, .headers = {{"Content-Range", "bytes */" + size}}};
  }
  response.status = 206;
  response.headers.emplace_back("Content-Range",
                                "bytes " + std::to_string(*start) + "-" + std::to_string(file.content.size() - 1) +
                                    "/" + size);
  response.body = file.content.substr(*start);
  return response;
}

StandInResponse DownloadHost::answer(const StandInRequest& request) {
  std::lock_guard guard(lock_);
  const std::string path = request.target.substr(0, request.target.find('?'));
  const auto file = files_.find(path);
  std::optional<DownloadStep> step;
  if (auto queue = scripts_.find(path); queue != scripts_.end() && !queue->second.empty()) {
    step = queue->second.front();
    queue->second.pop_front();
  }
  if (step && step->kind == DownloadStep::Kind::status) {
    return StandInResponse{.status = step->status, .body = "scripted answer"};
  }
  if (step && step->kind == DownloadStep::Kind::redirect) {
    return StandInResponse{.status = 302, .headers = {{"Location", step->location}}};
  }
  if (file == files_.end()) return StandInResponse{.status = 404, .body = "not here"};
  StandInResponse response = served(request, file->second);
  if (!step || response.body.empty()) return response;
  if (step->kind == DownloadStep::Kind::paced) {
    const std::size_t piece = std::max<std::size_t>(step->bytes, 1);
    for (std::size_t offset = 0; offset < response.body.size(); offset += piece) {
      response.chunks.push_back(
          {response.body.substr(offset, piece), offset == 0 ? std::chrono::milliseconds(0) : step->pause});
    }
    response.body.clear();
    return response;
  }
  // A fault: the first bytes, then the connection drops or goes quiet.
  // At least one byte: an empty chunk would end the answer properly.
  const std::size_t cut = std::clamp<std::size_t>(step->bytes, 1, response.body.size());
  response.chunks = {StandInChunk{response.body.substr(0, cut)}};
  response.body.clear();
  response.streamEnd =
      step->kind == DownloadStep::Kind::dropAfter ? StandInStreamEnd::dropConnection : StandInStreamEnd::stall;
  return response;
}

}  // namespace stand_ins
