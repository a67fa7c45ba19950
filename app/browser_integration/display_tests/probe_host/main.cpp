// A native-messaging host for the chromium tests, that proves what chromium does with a manifest: it
// logs how it was started and every frame it receives to the file $CT_PROBE_HOST_LOG, one line each,
// answers the extension's local:hello with local:ready and one api:ping, and exits once the api:pong
// comes back, so the extension's reconnection starts it a second time. A host started again stays until
// chromium closes its standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/json/json_text.hpp"

namespace {

constexpr std::uint32_t kMaximumFrameBytes = 1024 * 1024;

int logFile = -1;

void logLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  // One write per line on an O_APPEND file: lines of several host processes never interleave.
  if (::write(logFile, text.data(), text.size()) < 0) std::_Exit(3);
}

bool readExactly(char* buffer, std::size_t size) {
  while (size > 0) {
    const ::ssize_t count = ::read(STDIN_FILENO, buffer, size);
    if (count <= 0) return false;
    buffer += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

void writeFrame(std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string frame;
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((length >> shift) & 0xff);
  frame += body;
  if (::write(STDOUT_FILENO, frame.data(), frame.size()) != static_cast<::ssize_t>(frame.size())) std::_Exit(4);
}

// Whether an earlier start of the host already had its api:pong.
bool earlierStartAnswered(const char* logPath) {
  const int file = ::open(logPath, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::string text;
  char buffer[4096];
  for (::ssize_t count; (count = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
  ::close(file);
  return text.find("\npong\n") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const char* logPath = std::getenv("CT_PROBE_HOST_LOG");
  if (logPath == nullptr) return 2;
  const bool pingSent = earlierStartAnswered(logPath);
  logFile = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (logFile < 0) return 2;
  logLine(std::string("started ") + std::to_string(::getpid()) + " " + (argc > 1 ? argv[1] : ""));
  for (;;) {
    char header[4];
    if (!readExactly(header, sizeof header)) break;
    std::uint32_t length = 0;
    for (int index = 3; index >= 0; --index) length = (length << 8) | static_cast<unsigned char>(header[index]);
    if (length > kMaximumFrameBytes) return 5;
    std::string body(length, '\0');
    if (!readExactly(body.data(), length)) break;
    logLine("received " + body);
    const auto frame = foundation::readJson(body);
    const std::string* kind = frame ? frame->findString("kind") : nullptr;
    if (kind && *kind == "local:hello") {
      writeFrame(R"({"apiProtocolVersion":"1.0.0","clientVersion":"1.0.0","kind":"local:ready",)"
                 R"("softwareId":"com.corvane.dursabar","transportVersion":"1.0.0"})");
      if (!pingSent) writeFrame(R"({"kind":"local:message","message":{"kind":"api:ping","requestId":"probe-1"}})");
    }
    const foundation::Json* message = frame ? frame->find("message") : nullptr;
    const std::string* messageKind = message ? message->findString("kind") : nullptr;
    if (messageKind && *messageKind == "api:pong") {
      logLine("pong");
      return 0;
    }
  }
  logLine("ended");
  return 0;
}
