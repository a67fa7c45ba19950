// turn-source-client: a browser program provider as the turn-source socket sees it. It connects to the
// socket named by CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET and runs the steps its arguments give, in
// order, printing one line per event on standard output:
//   hello                     the hello of a well-behaved provider (a fresh lower-case provider nonce)
//   hello-upper               the same with the provider nonce in upper case
//   resolve <thread> <turn>   a resolve with the generation and session of the last ready message
//   send <json>               one frame holding the text; {hostNonce}, {generation}, {session} and
//                             {request} are replaced first
//   send-hex <hex>            these bytes as they are (a header, a partial frame, invalid UTF-8)
//   read                      one frame: prints "frame <payload>"
// A step that finds the connection closed by the service prints "closed" and ends the run; any other
// socket failure prints "error <errno>".
// At the end it prints "received <bytes>", the count of every byte the service sent.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct Session {
  int socket = -1;
  std::string hostNonce;
  std::string generation;
  std::string session;
  std::size_t received = 0;
};

void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

bool sendBytes(const Session& session, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto sent = ::send(session.socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) {
      std::printf(errno == EPIPE || errno == ECONNRESET ? "closed\n" : "error %d\n", errno);
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

bool sendFrame(const Session& session, std::string payload) {
  replaceAll(payload, "{hostNonce}", session.hostNonce);
  replaceAll(payload, "{generation}", session.generation);
  replaceAll(payload, "{session}", session.session);
  replaceAll(payload, "{request}", foundation::Uuid::random().lowercaseText());
  const auto length = static_cast<std::uint32_t>(payload.size());
  const char header[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
  return sendBytes(session, std::string(header, 4) + payload);
}

// "closed" when the service closed before a whole frame arrived.
bool readExactly(Session& session, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto got = ::read(session.socket, into + done, count - done);
    if (got == 0) {
      std::printf("closed\n");
      return false;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      std::printf(errno == ECONNRESET ? "closed\n" : "error %d\n", errno);
      return false;
    }
    done += static_cast<std::size_t>(got);
    session.received += static_cast<std::size_t>(got);
  }
  return true;
}

bool readFrame(Session& session) {
  unsigned char header[4];
  if (!readExactly(session, reinterpret_cast<char*>(header), 4)) return false;
  const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | header[3];
  std::string payload(length, '\0');
  if (!readExactly(session, payload.data(), length)) return false;
  std::printf("frame %s\n", payload.c_str());
  if (const auto message = foundation::readJson(payload)) {
    if (const auto* generation = message->findString("runtimeGeneration")) session.generation = *generation;
    if (const auto* bridge = message->findString("bridgeSession")) session.session = *bridge;
  }
  return true;
}

std::string bytesOfHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
  }
  return bytes;
}

std::string hello(const Session& session, bool upperCaseNonce) {
  const auto nonce = foundation::Uuid::random();
  return R"({"hostNonce":")" + session.hostNonce + R"(","kind":"turn-source:hello","protocolVersion":"1.0.0",)" +
         R"("providerNonce":")" + (upperCaseNonce ? nonce.text() : nonce.lowercaseText()) + R"("})";
}

}  // namespace

int main(int argc, char** argv) {
  Session session;
  session.hostNonce = environmentValue("CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE");
  const auto path = environmentValue("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET");
  if (path.empty()) {
    std::fprintf(stderr, "turn-source-client: CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET must name a socket path\n");
    return 2;
  }
  session.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int error = session.socket < 0 ? errno : foundation::connectUnixSocket(session.socket, path);
  if (error != 0) {
    const std::string why = error == ENAMETOOLONG ? foundation::unfitSocketPathMessage(path) : std::strerror(error);
    std::fprintf(stderr, "turn-source-client: cannot connect to %s: %s\n", path.c_str(), why.c_str());
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const std::vector<std::string> steps(argv + 1, argv + argc);
  bool going = true;
  for (std::size_t at = 0; going && at < steps.size(); ++at) {
    const auto& step = steps[at];
    const auto argument = [&] { return at + 1 < steps.size() ? steps[++at] : std::string(); };
    if (step == "hello" || step == "hello-upper") {
      going = sendFrame(session, hello(session, step == "hello-upper"));
    } else if (step == "resolve") {
      const auto thread = argument();
      const auto turn = argument();
      going = sendFrame(session, R"({"bridgeSession":"{session}","kind":"turn-source:resolve","requestId":"{request}",)"
                                 R"("runtimeGeneration":"{generation}","threadId":")" + thread + R"(","turnId":")" +
                                     turn + R"("})");
    } else if (step == "send") {
      going = sendFrame(session, argument());
    } else if (step == "send-hex") {
      going = sendBytes(session, bytesOfHex(argument()));
    } else if (step == "read") {
      going = readFrame(session);
    } else {
      std::fprintf(stderr, "turn-source-client: unknown step %s\n", step.c_str());
      return 2;
    }
  }
  std::printf("received %zu\n", session.received);
  ::close(session.socket);
  return 0;
}
