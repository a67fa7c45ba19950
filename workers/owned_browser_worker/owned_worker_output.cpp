#include "workers/owned_browser_worker/owned_worker_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/json/json_text.hpp"

namespace workers {
namespace {

bool writeAllOfLine(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      // The engine's own signals interrupt writes too.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

OwnedWorkerLineWrite OwnedWorkerOutput::writeLine(const foundation::JsonObject& message) {
  auto body = foundation::writeJson(foundation::Json(message));
  if (!body || body->size() > kOwnedWorkerMaximumLineBytes) return OwnedWorkerLineWrite::invalid;
  body->push_back('\n');
  return writeAllOfLine(descriptor_, *body) ? OwnedWorkerLineWrite::written : OwnedWorkerLineWrite::failed;
}

bool OwnedWorkerOutput::writeText(std::string_view line) {
  std::string bytes(line);
  bytes.push_back('\n');
  return writeAllOfLine(descriptor_, bytes);
}

}  // namespace workers
