// Any bytes as what the native host reads: the first byte picks the peer (its lowest bit: the extension
// on standard input, or the broker's client on the socket) and the size of the reads the descriptor
// answers; the rest is split into frames by the host's channel and handed to that peer's session.
// - The frames split off are exactly the bytes read, and each is within the channel's limit.
// - A message the extension's session delivers reads back from its text as itself; it goes on to a ready
//   bridge session as the host passes it.
// - A request the bridge dispatches is framed for the extension, and a session reading those frames
//   delivers that very message.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "native_host/protocol/bridge_session.hpp"
#include "native_host/protocol/framed_descriptor_channel.hpp"
#include "native_host/protocol/local_native_transport_session.hpp"

namespace {

using native_host::CorvaneZurireviJSONValue;

constexpr std::string_view kHostNonce = "d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d";
constexpr std::string_view kExtensionHello =
    R"({"apiProtocolVersion":"1.0.0","browserInstanceId":"browser-1","extensionVersion":"1.0.5",)"
    R"("kind":"local:hello","maxChunkBytes":16,"maxMessageBytes":4096,"softwareId":"com.corvane.dursabar",)"
    R"("transportVersion":"1.0.0"})";
constexpr std::string_view kClientHello =
    R"({"browserInstanceId":"browser-1","clientInstanceId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
    R"("clientNonce":"01234567-89ab-4def-8123-456789abcdef","connectionId":"connection-1",)"
    R"("hostNonce":"d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d","kind":"bridge:hello","protocolVersion":"2.0.0",)"
    R"("runtimeGeneration":"11111111-2222-4333-8444-555555555555"})";
constexpr std::int64_t kFrameLimit = 65'536;

void require(bool condition) {
  if (!condition) std::abort();
}

std::string littleEndianHeader(std::size_t length) {
  std::string header(4, '\0');
  for (std::size_t index = 0; index < 4; ++index) header[index] = static_cast<char>((length >> (8 * index)) & 0xff);
  return header;
}

native_host::CorvaneZurireviLocalNativeTransportSession extensionSession() {
  return native_host::CorvaneZurireviLocalNativeTransportSession(
      [] { return std::string("connection-1"); }, [](std::int64_t n) { return "m" + std::to_string(n); });
}

native_host::CorvaneZurireviNativeHostBridgeSession bridgeSession() {
  return native_host::CorvaneZurireviNativeHostBridgeSession(
      {"browser-1", "connection-1", std::string(kHostNonce)},
      [] { return std::string("99999999-8888-4777-8666-555555555555"); });
}

// The input after the first byte, answered `piece` bytes per read with a "would block" between reads.
struct ScriptedInput {
  std::string_view bytes;
  std::size_t piece = 1;
  bool blockNext = false;

  ::ssize_t read(void* buffer, std::size_t size) {
    if (blockNext) {
      blockNext = false;
      errno = EAGAIN;
      return -1;
    }
    const std::size_t count = std::min({size, piece, bytes.size()});
    std::memcpy(buffer, bytes.data(), count);
    bytes.remove_prefix(count);
    blockNext = count > 0;
    return static_cast<::ssize_t>(count);
  }
};

// Every frame of the input until it ends or the channel refuses it; the frames are the bytes read.
std::vector<std::string> framesOf(std::string_view input, std::size_t piece) {
  ScriptedInput script{input, piece};
  native_host::DescriptorCalls calls{
      .read = [&script](int, void* buffer, std::size_t size) { return script.read(buffer, size); },
      .write = [](int, const void*, std::size_t) -> ::ssize_t { std::abort(); }};
  native_host::CorvaneZurireviFramedDescriptorChannel channel(-1, {kFrameLimit, 0, 0}, calls);
  std::vector<std::string> frames;
  std::string reframed;
  for (;;) {
    auto read = channel.readAvailableFrames();
    if (!read) break;
    for (std::string& frame : read->frames) {
      require(!frame.empty() && static_cast<std::int64_t>(frame.size()) <= kFrameLimit);
      reframed += littleEndianHeader(frame.size()) + frame;
      frames.push_back(std::move(frame));
    }
    if (read->ended) {
      require(reframed == input);
      break;
    }
  }
  require(input.starts_with(reframed));
  return frames;
}

void checkDelivered(const native_host::CorvaneZurireviBusinessMessage& message) {
  require(native_host::parseJSONValue(message.serialized).has_value());
}

// The host frames the message for the extension; a session reading those frames gets it whole.
void checkFramedForExtension(native_host::CorvaneZurireviLocalNativeTransportSession& host,
                             const CorvaneZurireviJSONValue& message) {
  const auto frames = host.makeFrames(message);
  if (!frames) return;
  auto reader = extensionSession();
  require(reader.receive(kExtensionHello).has_value());
  std::vector<native_host::CorvaneZurireviBusinessMessage> delivered;
  for (const std::string& frame : *frames) {
    auto received = reader.receive(frame);
    require(received.has_value());
    for (auto& one : received->deliveredMessages) delivered.push_back(std::move(one));
  }
  require(delivered.size() == 1 && delivered.front().value() == message);
}

void fromExtension(const std::vector<std::string>& frames) {
  auto session = extensionSession();
  auto bridge = bridgeSession();
  require(bridge.receiveFromClient(kClientHello).has_value());
  for (const std::string& frame : frames) {
    auto received = session.receive(frame);
    if (!received) return;
    for (auto& message : received->deliveredMessages) {
      checkDelivered(message);
      if (!bridge.receiveFromExtension(std::move(message.serialized))) return;
    }
  }
}

void fromClient(const std::vector<std::string>& frames) {
  auto bridge = bridgeSession();
  auto host = extensionSession();
  require(host.receive(kExtensionHello).has_value());
  for (const std::string& frame : frames) {
    auto actions = bridge.receiveFromClient(frame);
    if (!actions) return;
    for (const auto& action : *actions) {
      const auto* dispatch = std::get_if<native_host::DispatchToExtension>(&action);
      if (dispatch == nullptr) continue;
      require(!dispatch->requestID.empty() && dispatch->requestID.size() <= native_host::kMaximumRequestIDCharacters);
      const auto message = native_host::parseJSONValue(dispatch->messageText());
      require(message.has_value() && native_host::encodedData(*message) == dispatch->messageText());
      checkFramedForExtension(host, *message);
      require(bridge.markDispatched(dispatch->requestID).has_value());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool client = (data[0] & 1) != 0;
  const std::size_t piece = 1 + static_cast<std::size_t>(data[0] >> 1) * 64;
  const auto frames = framesOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
  if (client) {
    fromClient(frames);
  } else {
    fromExtension(frames);
  }
  return 0;
}
