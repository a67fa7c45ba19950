// The native-messaging host's relay, timed through the real program: the benchmark plays the extension on
// the host's standard input and output and the client on its socket, from a package of its own whose
// manifest (signed with the build's key) lists this program as the provider.
//   NativeHost64MiBClientMessageAgainstASocketPairCopy: one 64 MiB request from the client until the
//     extension has all its chunks, against the same bytes copied through a plain socketpair.
//   NativeHostRelaysSmallMessages: 10,000 pings answered by the extension, pipelined; messages per second,
//     against the same exchange over two plain socketpairs.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "platform/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;

constexpr std::size_t kLargeMessageBytes = 64u << 20;
constexpr int kSmallMessages = 10'000;
constexpr int kWindow = 1'000;

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("write failed");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void readExactly(int descriptor, char* into, std::size_t size) {
  while (size > 0) {
    const auto count = ::read(descriptor, into, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("the host ended the stream");
    into += count;
    size -= static_cast<std::size_t>(count);
  }
}

std::string framed(std::string_view payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string frame;
  frame.reserve(4 + payload.size());
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  frame.append(payload);
  return frame;
}

std::string readFrame(int descriptor) {
  unsigned char header[4];
  readExactly(descriptor, reinterpret_cast<char*>(header), 4);
  const std::uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  std::string payload(length, '\0');
  readExactly(descriptor, payload.data(), length);
  return payload;
}

std::string text(const Json& value) { return foundation::writeJson(value).value(); }

// A running host with the handshakes of both its peers done: `extension()` and `extensionOutput()` are
// the host's standard input and output, `client()` its accepted socket.
class RelayingHost {
 public:
  RelayingHost() {
    const fs::path helpers = root_.path() / "p" / "Contents" / "Helpers";
    fs::create_directories(helpers);
    const fs::path host = helpers / "corvane-talvo-corvane-operator-native-host";
    fs::copy_file(buildPath("CT_STAGED_NATIVE_HOST"), host);
    signManifest(host);
    const std::vector<std::string> environment{"HOME=" + root_.path().string(),
                                               "XDG_CACHE_HOME=" + (root_.path() / "c").string(),
                                               "XDG_DATA_HOME=" + (root_.path() / "d").string()};
    host_.emplace(platform::ChildProcess::spawn(host, {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"},
                                                environment)
                      .value());
    writeAll(extension(), framed(text(JsonObject{{"kind", "local:hello"},
                                                 {"transportVersion", "1.0.0"},
                                                 {"apiProtocolVersion", "1.0.0"},
                                                 {"extensionVersion", "1.0.5"},
                                                 {"browserInstanceId", "bench"},
                                                 {"softwareId", "com.corvane.dursabar"},
                                                 {"maxChunkBytes", 524'288},
                                                 {"maxMessageBytes", 67'108'864}})));
    readFrame(extensionOutput());
    connectClient();
  }
  ~RelayingHost() {
    client_ = {};
    if (host_) {
      host_->closeStandardInput();
      (void)host_->waitForExit(10s);
    }
  }

  int extension() const { return host_->standardInput(); }
  int extensionOutput() const { return host_->standardOutput(); }
  int client() const { return client_.get(); }

  std::string request(int id, Json message) const {
    message.ifObject()->insert_or_assign("requestId", std::to_string(id));
    JsonObject envelope = session_;
    envelope["kind"] = "bridge:request";
    envelope["requestId"] = std::to_string(id);
    envelope["message"] = std::move(message);
    return framed(text(envelope));
  }

 private:
  void signManifest(const fs::path& host) const {
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    const std::vector<std::uint8_t> publicKey(key.begin() + 32, key.end());
    const auto self = fs::read_symlink("/proc/self/exe");
    const wayfern::VadedCodeSigningManifest manifest{
        wayfern::codeSigningTeamIdentifier(publicKey),
        {{"bench", "ai.corvane.talvo.browser-program-provider",
          *wayfern::VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(self))), true}}};
    const auto path = wayfern::packagedManifestOfHelper(host).value();
    fs::create_directories(path.parent_path());
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, privateKey, path)) {
      throw std::runtime_error("cannot sign the bench package");
    }
  }

  void connectClient() {
    const auto records = root_.path() / "d" / "Corvane Talvo" / "Browser" / "NativeHostConnections";
    std::optional<native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord> record;
    for (const auto& entry : fs::directory_iterator(records)) {
      if (auto decoded = native_host_discovery::decodeDiscoveryRecord(readTestFile(entry.path()))) record = *decoded;
    }
    if (!record) throw std::runtime_error("no discovery record");
    client_ = foundation::UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (foundation::connectUnixSocket(client_.get(), record->socketPath) != 0) {
      throw std::runtime_error("cannot connect to the host");
    }
    const std::string generation = foundation::Uuid::random().lowercaseText();
    writeAll(client(), framed(text(JsonObject{{"kind", "bridge:hello"},
                                              {"protocolVersion", "2.0.0"},
                                              {"browserInstanceId", record->browserInstanceID},
                                              {"connectionId", record->connectionID},
                                              {"hostNonce", record->hostNonce},
                                              {"runtimeGeneration", generation},
                                              {"clientInstanceId", foundation::Uuid::random().lowercaseText()},
                                              {"clientNonce", foundation::Uuid::random().lowercaseText()}})));
    const auto ready = foundation::readJson(readFrame(client())).value();
    if (!ready.findString("bridgeSessionId")) throw std::runtime_error("the host refused the bench as its client");
    session_ = {{"protocolVersion", "2.0.0"},
                {"browserInstanceId", record->browserInstanceID},
                {"connectionId", record->connectionID},
                {"runtimeGeneration", generation},
                {"bridgeSessionId", *ready.findString("bridgeSessionId")}};
  }

  foundation::testing::TemporaryDirectory root_;
  std::optional<platform::ChildProcess> host_;
  foundation::UniqueDescriptor client_;
  JsonObject session_;
};

// One frame into `payload`, whose room is reused from frame to frame as a reader of a port would.
void readFrameInto(int descriptor, std::string& payload) {
  unsigned char header[4];
  readExactly(descriptor, reinterpret_cast<char*>(header), 4);
  const std::uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  payload.resize_and_overwrite(length, [length](char*, std::size_t) { return std::size_t{length}; });
  readExactly(descriptor, payload.data(), length);
}

// Reads the extension's frames until one is final: the chunks of one message. The host writes a
// frame's members sorted, so "final" is in a chunk's last bytes and "kind" in a whole message's first.
void readWholeChunkedMessage(int descriptor) {
  std::string frame;
  for (;;) {
    readFrameInto(descriptor, frame);
    const std::string_view text = frame;
    const auto tail = text.substr(text.size() > 256 ? text.size() - 256 : 0);
    if (tail.find("\"final\":true") != std::string_view::npos ||
        text.substr(0, 64).find("\"local:message\"") != std::string_view::npos) {
      return;
    }
  }
}

void NativeHost64MiBClientMessageAgainstASocketPairCopy(benchmark::State& state) {
  RelayingHost host;
  const Json message = JsonObject{{"kind", "api:call"}, {"payload", std::string(kLargeMessageBytes - 200, 'x')}};
  int nextID = 1;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair");
  const foundation::UniqueDescriptor left(pair[0]), right(pair[1]);
  const std::string plainBytes(kLargeMessageBytes, 'x');
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const std::string frame = host.request(nextID++, message);
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] { writeAll(host.client(), frame); });
        readWholeChunkedMessage(host.extensionOutput());
        writer.join();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] { writeAll(left.get(), plainBytes); });
        std::string received(kLargeMessageBytes, '\0');
        readExactly(right.get(), received.data(), received.size());
        writer.join();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  state.counters["message_MiB"] = static_cast<double>(kLargeMessageBytes) / (1 << 20);
}
BENCHMARK(NativeHost64MiBClientMessageAgainstASocketPairCopy)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The four ends of one exchange of pings: the client writes requests and reads answers, the extension
// reads requests and writes answers.
struct PingEnds {
  int clientOut, extensionIn, extensionOut, clientIn;
};

// 10,000 pings of `request(id)` answered by the extension, pipelined; the microseconds until the client
// has every answer.
double pingsAnsweredMicroseconds(const PingEnds& ends, const std::function<std::string(int)>& request) {
  std::atomic<int> answered = 0;
  const auto start = std::chrono::steady_clock::now();
  // At most a window of requests in flight: the host's queue to the extension holds 4,096 frames, and a
  // client that outruns it ends the host, as it should.
  std::thread client([&] {
    std::string batch;
    for (int sent = 0; sent < kSmallMessages; ++sent) {
      batch += request(sent);
      if (batch.size() > (1 << 15) || sent + 1 == kSmallMessages) {
        while (sent - answered.load() > kWindow) std::this_thread::yield();
        writeAll(ends.clientOut, batch);
        batch.clear();
      }
    }
  });
  std::thread extension([&] {
    std::string answers;
    for (int count = 0; count < kSmallMessages; ++count) {
      const auto frame = foundation::readJson(readFrame(ends.extensionIn)).value();
      const auto& requestID = *frame.find("message")->findString("requestId");
      answers += framed(text(JsonObject{{"kind", "local:message"},
                                        {"message", JsonObject{{"kind", "api:pong"}, {"requestId", requestID}}}}));
      if (answers.size() > (1 << 14) || count + 1 == kSmallMessages) {
        writeAll(ends.extensionOut, answers);
        answers.clear();
      }
    }
  });
  for (int count = 0; count < kSmallMessages; ++count) {
    readFrame(ends.clientIn);
    answered.store(count + 1);
  }
  client.join();
  extension.join();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Through the host, beside the same exchange over two plain socketpairs (the host left out, the same
// frames and the same JSON work at both ends).
void NativeHostRelaysSmallMessages(benchmark::State& state) {
  RelayingHost host;
  int firstID = 1;
  const auto toHost = [&](int sent) { return host.request(firstID + sent, JsonObject{{"kind", "api:ping"}}); };
  int toExtension[2], toClient[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toExtension) != 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toClient) != 0) {
    throw std::runtime_error("socketpair");
  }
  const foundation::UniqueDescriptor clientOut(toExtension[0]), extensionIn(toExtension[1]);
  const foundation::UniqueDescriptor extensionOut(toClient[0]), clientIn(toClient[1]);
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const double micros =
            pingsAnsweredMicroseconds({host.client(), host.extensionOutput(), host.extension(), host.client()}, toHost);
        firstID += kSmallMessages;
        return micros;
      },
      [&] {
        return pingsAnsweredMicroseconds({clientOut.get(), extensionIn.get(), extensionOut.get(), clientIn.get()},
                                         toHost);
      });
  const auto perSecond = [](double micros) { return micros > 0 ? kSmallMessages * 1e6 / micros : 0; };
  state.counters["messages_per_s"] = perSecond(state.counters["figure_us"]);
  state.counters["bare_messages_per_s"] = perSecond(state.counters["baseline_us"]);
}
BENCHMARK(NativeHostRelaysSmallMessages)
    ->Iterations(wayfern::bench::measuredOrShort(3))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
