// stand-in-process-lifecycle-service: the application's process-lifecycle service as a process-guard
// helper meets it, scripted.
//
//   stand-in-process-lifecycle-service --socket DIR/guard.sock --script FILE
//
// It listens on the socket (0600; DIR is the test's, 0700), takes one connection after another, reads its
// "register" frame within 3 s and answers as the script says, echoing the frame's generation and
// registration id. Script, one JSON object:
//   "reply":        "registered" (default), "rejected" (with "operation" and "errno"), "wrongId",
//                   "extraMember", "silentClose" (no answer) or "raw" (the text of "line");
//   "shutdown":     "none" (default), "afterRegistered", "twice" (two after "registered") or "crossing"
//                   (one sent on "closed", before its answer);
//   "closedAnswer": "ack" (default), "registered" or "none".
// A line "shutdown" on its standard input sends "shutdown" on the connection at hand. It reports on
// standard output, one JSON object a line: {"listening": path}, {"received": line} for each frame read,
// {"disconnected": true} when a connection ends.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"

namespace {

using foundation::Json;
using foundation::JsonObject;
namespace protocol = lifecycle_protocol;

constexpr std::int64_t kServiceTimeoutMilliseconds = 3'000;

void report(const Json& line) {
  const std::string text = foundation::writeJson(line).value() + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string scriptText(const Json& script, std::string_view name, std::string_view fallback) {
  const std::string* value = script.findString(name);
  return value ? *value : std::string(fallback);
}

class Connection {
 public:
  Connection(foundation::UniqueDescriptor socket, const Json& script) : socket_(std::move(socket)), script_(script) {}

  void run() {
    auto registration = protocol::readLifecycleFrame(socket_.get(), deadline(), false);
    if (!registration) return;
    report(Json(JsonObject{{"received", *registration}}));
    const auto frame = foundation::readJson(*registration);
    if (!frame || frame->ifObject() == nullptr) return;
    generation_ = frame->findString("generation") ? *frame->findString("generation") : "";
    registrationId_ = frame->findString("registrationId") ? *frame->findString("registrationId") : "";
    const std::string reply = scriptText(script_, "reply", "registered");
    if (reply == "silentClose") return;
    if (reply == "raw") return writeRaw(scriptText(script_, "line", ""));
    if (reply == "rejected") return send(rejection());
    JsonObject registered = processFrame("registered");
    if (reply == "wrongId") registered["registrationId"] = "00000000-0000-4000-8000-000000000000";
    if (reply == "extraMember") registered["extra"] = true;
    send(Json(std::move(registered)));
    const std::string shutdown = scriptText(script_, "shutdown", "none");
    if (shutdown == "afterRegistered" || shutdown == "twice") send(Json(processFrame("shutdown")));
    if (shutdown == "twice") send(Json(processFrame("shutdown")));
    serveUntilDisconnected(shutdown == "crossing");
  }

 private:
  protocol::MonotonicDeadline deadline() const {
    return protocol::deadlineAfterMilliseconds(kServiceTimeoutMilliseconds);
  }

  JsonObject processFrame(std::string_view kind) const {
    return JsonObject{{"generation", generation_}, {"kind", kind}, {"registrationId", registrationId_}, {"version", 1}};
  }

  Json rejection() const {
    JsonObject frame = processFrame("rejected");
    frame.emplace("code", "registrationResourceUnavailable");
    frame.emplace("operation", scriptText(script_, "operation", "registerProcessExit"));
    const Json* errorNumber = script_.find("errno");
    frame.emplace("errno", errorNumber ? *errorNumber : Json(24));
    return Json(std::move(frame));
  }

  void send(const Json& frame) { (void)protocol::writeLifecycleFrame(frame, socket_.get(), deadline()); }
  void writeRaw(const std::string& line) {
    (void)protocol::writeAllLifecycleBytes(line + "\n", socket_.get(), deadline());
  }

  void serveUntilDisconnected(bool shutdownCrossesClosed) {
    while (true) {
      pollfd watched[2] = {{socket_.get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) continue;
      if (watched[1].revents != 0) {
        char command[64] = {};
        const ssize_t count = ::read(STDIN_FILENO, command, sizeof command - 1);
        if (count <= 0) std::exit(0);
        if (std::strncmp(command, "shutdown", 8) == 0) send(Json(processFrame("shutdown")));
      }
      if (watched[0].revents == 0) continue;
      auto line = protocol::readLifecycleFrame(socket_.get(), protocol::kNoDeadline, true);
      if (!line) return;
      report(Json(JsonObject{{"received", *line}}));
      const auto frame = foundation::readJson(*line);
      if (!frame || !frame->findString("kind") || *frame->findString("kind") != "closed") continue;
      if (shutdownCrossesClosed) send(Json(processFrame("shutdown")));
      const std::string answer = scriptText(script_, "closedAnswer", "ack");
      if (answer != "none") send(Json(processFrame(answer)));
    }
  }

  foundation::UniqueDescriptor socket_;
  const Json& script_;
  std::string generation_;
  std::string registrationId_;
};

foundation::UniqueDescriptor listenAt(const std::string& path) {
  foundation::UniqueDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (const int error = foundation::bindUnixSocket(listener.get(), path); error == ENAMETOOLONG) {
    throw std::runtime_error(foundation::unfitSocketPathMessage(path));
  } else if (error != 0) {
    throw std::runtime_error("cannot listen at " + path + ": " + std::strerror(error));
  }
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
    throw std::runtime_error("cannot listen at " + path + ": " + std::strerror(errno));
  }
  return listener;
}

Json readScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto script = foundation::readJson(text);
  if (!script || script->ifObject() == nullptr) throw std::runtime_error("the script holds no JSON object");
  return *script;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    if (argc != 5 || std::string(argv[1]) != "--socket" || std::string(argv[3]) != "--script") {
      throw std::runtime_error("usage: --socket PATH --script FILE");
    }
    const std::string path = argv[2];
    const Json script = readScript(argv[4]);
    const auto listener = listenAt(path);
    report(Json(JsonObject{{"listening", path}}));
    while (true) {
      foundation::UniqueDescriptor connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection.isOpen()) continue;
      Connection(std::move(connection), script).run();
      report(Json(JsonObject{{"disconnected", true}}));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stand-in-process-lifecycle-service: %s\n", error.what());
    return 2;
  }
}
