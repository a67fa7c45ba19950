#include "stand_ins/bridge_host/bridge_host_script.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "foundation/files/unix_socket_address.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "libs/native_host_discovery/discovery_store.hpp"
#include "libs/native_host_discovery/host_socket_name.hpp"
#include "stand_ins/bridge_host/operator_envelope.hpp"
#include "stand_ins/extension_peer/peer_frames.hpp"
#include "stand_ins/extension_peer/script_lines.hpp"

namespace bridge_host {
namespace {

using extension_peer::compact;
using extension_peer::printLine;
using native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord;

constexpr int kReadTimeoutMilliseconds = 10'000;
constexpr int kStepFailed = 3;
constexpr int kScriptInvalid = 2;
// Served answers up to this size are copied into one frame and written at once.
constexpr std::size_t kCopiedAnswerBytes = 65'536;
// The members of the hello that the answer echoes.
constexpr std::string_view kEchoedMembers[] = {"protocolVersion", "browserInstanceId", "connectionId", "hostNonce",
                                               "runtimeGeneration", "clientInstanceId", "clientNonce"};

CorvaneZurireviNativeHostDiscoveryRecord defaultRecord(const HostSetup& setup) {
  const std::string discoveryID = foundation::Uuid::random().lowercaseText();
  return {
      .schemaVersion = native_host_discovery::kDiscoveryRecordSchemaVersion,
      .bridgeProtocolVersion = std::string(native_host_discovery::kBridgeProtocolVersion),
      .browserInstanceID = "browser-instance-1",
      .connectionID = "connection-1",
      .discoveryID = discoveryID,
      .hostNonce = foundation::Uuid::random().lowercaseText(),
      .socketPath = (setup.socketDirectory / native_host_discovery::hostSocketFileName(discoveryID)).string(),
      .hostProcessIdentifier = static_cast<std::int32_t>(::getpid()),
      .hostSigningIdentifier = std::string(native_host_discovery::kNativeHostSigningIdentifier),
      .hostSigningTeamIdentifier = "0A1B2C3D4E",
      .extensionVersion = "1.4.0",
      .localTransportVersion = "1",
      .zurireviAPIProtocolVersion = "1",
  };
}

// `value` with every string `placeholder` replaced by `replacement`.
foundation::Json withString(const foundation::Json& value, std::string_view placeholder,
                            const foundation::Json& replacement) {
  if (const auto* text = value.ifString(); text && *text == placeholder) return replacement;
  if (const auto* array = value.ifArray()) {
    foundation::JsonArray items;
    for (const auto& item : *array) items.push_back(withString(item, placeholder, replacement));
    return foundation::Json(std::move(items));
  }
  if (const auto* object = value.ifObject()) {
    foundation::JsonObject members;
    for (const auto& [name, member] : *object) members[name] = withString(member, placeholder, replacement);
    return foundation::Json(std::move(members));
  }
  return value;
}

foundation::Json withRequestID(const foundation::Json& value, const std::string& requestID) {
  return withString(value, "$requestId", foundation::Json(requestID));
}

class HostRun {
 public:
  explicit HostRun(const HostSetup& setup) : setup_(setup) {}
  ~HostRun() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // Empty when the step passed, else why it failed.
  std::string run(const extension_peer::ScriptStep& step) {
    if (step.word == "publish") return publish(step.rest);
    if (step.word == "accept") return accept();
    if (step.word == "ready") return ready(step.rest);
    if (step.word == "read") return read();
    if (step.word == "send") return send(step.rest);
    if (step.word == "answer") return answer(step.rest);
    if (step.word == "raw") return raw(step.rest);
    if (step.word == "serve") return serve(step.rest);
    if (step.word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.rest)));
      return {};
    }
    if (step.word == "close") {
      ::close(client_);
      client_ = -1;
      return {};
    }
    if (step.word == "wait-close") return waitClose();
    if (step.word == "quiet") return quiet(std::stoi(step.rest));
    if (step.word == "hold") {
      for (;;) ::pause();
    }
    return "unknown step " + step.word;
  }

 private:
  std::string publish(const std::string& changes) {
    auto record = defaultRecord(setup_);
    const auto listenPath = record.socketPath;
    for (const auto& directory : {setup_.socketDirectory, setup_.recordDirectory}) {
      if (!native_host_discovery::ensureSecureDirectory(directory)) return "cannot make " + directory.string() + " private";
    }
    if (auto listening = listen(listenPath); !listening.empty()) return listening;
    const auto changed = extension_peer::withMembers(
        *native_host_discovery::toJSON(record).ifObject(), changes);
    auto decoded = foundation::decodeJSON<CorvaneZurireviNativeHostDiscoveryRecord>(foundation::Json(changed));
    if (!decoded) return "the record's changes do not make a record";
    const native_host_discovery::CorvaneZurireviNativeHostDiscoveryStore store(setup_.recordDirectory);
    auto publication = store.publish(*decoded);
    if (!publication) return "publish failed: " + publication.error().describe();
    printLine("published " + publication->recordPath.string());
    return {};
  }

  std::string listen(const std::string& path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return std::string("cannot listen: ") + std::strerror(errno);
    if (const int error = foundation::bindUnixSocket(listener_, path); error == ENAMETOOLONG) {
      return foundation::unfitSocketPathMessage(path);
    } else if (error != 0) {
      return std::string("cannot listen: ") + std::strerror(error);
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener_, 4) != 0) {
      return std::string("cannot listen: ") + std::strerror(errno);
    }
    return {};
  }

  std::string accept() {
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ < 0 ? std::string("accept failed: ") + std::strerror(errno) : std::string();
  }

  std::string ready(const std::string& changes) {
    const auto hello = extension_peer::readFrame(client_, kReadTimeoutMilliseconds);
    if (!hello) return "no hello";
    printLine("hello " + *hello);
    const auto parsed = extension_peer::jsonOf(*hello);
    if (!parsed || !parsed->ifObject()) return "the hello is no object";
    hello_ = *parsed;
    session_ = foundation::Uuid::random().lowercaseText();
    foundation::JsonObject answer{{"kind", foundation::Json("bridge:ready")},
                                  {"bridgeSessionId", foundation::Json(session_)}};
    for (const auto member : kEchoedMembers) {
      if (const auto* value = parsed->find(member)) answer[std::string(member)] = *value;
    }
    return sendText(compact(foundation::Json(extension_peer::withMembers(std::move(answer), changes))));
  }

  std::string read() {
    const auto frame = extension_peer::readFrame(client_, kReadTimeoutMilliseconds);
    if (!frame) return "no frame";
    printLine("frame " + *frame);
    const auto parsed = extension_peer::jsonOf(*frame);
    if (const auto* requestID = parsed ? parsed->findString("requestId") : nullptr) requestID_ = *requestID;
    return {};
  }

  std::string send(const std::string& text) {
    const auto parsed = extension_peer::jsonOf(text);
    if (!parsed) return "send: no JSON";
    return sendText(compact(withRequestID(*parsed, requestID_)));
  }

  std::string answer(const std::string& text) {
    const auto parsed = extension_peer::jsonOf(text);
    if (!parsed || !parsed->ifObject()) return "answer: no JSON object";
    return sendText(compact(operatorFrame(*withRequestID(*parsed, requestID_).ifObject(), hello_, session_)));
  }

  std::string sendText(const std::string& payload) {
    return extension_peer::writeAll(client_, extension_peer::framed(payload)) ? std::string() : "write failed";
  }

  // The answer's text is made once with the request id's place kept, so a large answer costs the stand-in
  // no more than its write per frame.
  std::string serve(const std::string& rest) {
    const auto [size, text] = extension_peer::firstWord(rest);
    const auto parsed = extension_peer::jsonOf(text);
    if (size.empty() || !parsed || !parsed->ifObject()) return "serve: <bytes> <json object>";
    const auto filled = withString(*parsed, "$string", foundation::Json(std::string(std::stoul(size), 'x')));
    const std::string answer = compact(operatorFrame(*filled.ifObject(), hello_, session_));
    const std::string placeholder = compact(foundation::Json("$requestId"));
    const auto at = answer.find(placeholder);
    if (at == std::string::npos) return "serve: the answer has no \"$requestId\"";
    while (const auto frame = extension_peer::readFrame(client_, -1)) {
      const auto request = extension_peer::jsonOf(*frame);
      const auto* requestID = request ? request->findString("requestId") : nullptr;
      if (!requestID) return "serve: a frame without \"requestId\"";
      const std::string idText = compact(foundation::Json(*requestID));
      const std::string_view id = idText;
      const std::string_view before = std::string_view(answer).substr(0, at);
      const std::string_view after = std::string_view(answer).substr(at + placeholder.size());
      const auto length = static_cast<std::uint32_t>(before.size() + id.size() + after.size());
      std::string out;
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
      // A small answer goes in one write, a large one in its pieces, so its text is never copied.
      const bool small = answer.size() <= kCopiedAnswerBytes;
      if (small) out.append(before).append(id).append(after);
      const std::string_view none;
      const std::string_view pieces[] = {out, small ? none : before, small ? none : id, small ? none : after};
      for (const std::string_view piece : pieces) {
        if (!piece.empty() && !extension_peer::writeAll(client_, piece)) return "write failed";
      }
    }
    printLine("closed");
    return {};
  }

  std::string raw(const std::string& hex) {
    const auto bytes = extension_peer::bytesOfHex(hex);
    if (!bytes) return "raw: no hex";
    return extension_peer::writeAll(client_, *bytes) ? std::string() : "write failed";
  }

  // Nothing may arrive for a while: a frame that does is printed and fails the step.
  std::string quiet(int milliseconds) {
    if (const auto frame = extension_peer::readFrame(client_, milliseconds)) return "unexpected frame " + *frame;
    printLine("quiet");
    return {};
  }

  std::string waitClose() {
    char byte = 0;
    while (::read(client_, &byte, 1) > 0) {
    }
    printLine("closed");
    return {};
  }

  const HostSetup& setup_;
  int listener_ = -1;
  int client_ = -1;
  std::string requestID_;
  foundation::Json hello_;
  std::string session_;
};

}  // namespace

int runScript(const HostSetup& setup, const std::filesystem::path& script) {
  const auto steps = extension_peer::readScript(script);
  if (!steps) return kScriptInvalid;
  HostRun host(setup);
  for (const auto& step : *steps) {
    if (auto failure = host.run(step); !failure.empty()) {
      printLine("failed " + step.word + ": " + failure);
      return kStepFailed;
    }
  }
  return 0;
}

}  // namespace bridge_host
