// The relay's normalisation of the model service's failures: a captured answer's status, an event's
// payload, an event stream frame and a whole stream fed in pieces. None may crash; the quick look at an
// event's type never passes over an event the normalisation would rewrite; a stream comes out the same
// however its bytes are split.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "relay/business/business_failure.hpp"
#include "relay/business/business_failure_stream.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

std::string streamed(std::string_view bytes, std::size_t pieceSize) {
  relay::BusinessFailureStream stream;
  std::string output;
  while (!bytes.empty()) {
    output += stream.feed(bytes.substr(0, pieceSize));
    bytes.remove_prefix(std::min(pieceSize, bytes.size()));
  }
  return output + stream.finish();
}

}  // namespace

// Two bytes of status (big-endian), one of piece size, then the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int status = (data[0] << 8) | data[1];
  const std::size_t pieceSize = 1 + data[2];
  const std::string_view body(reinterpret_cast<const char*>(data) + 3, size - 3);

  (void)relay::normalizedBusinessStatus(status, body);
  (void)relay::isBusinessRejection(status, body);
  (void)relay::businessCode(body);
  const auto event = relay::normalizeBusinessFailureEvent(body);
  if (!relay::mayCarryBusinessFailure(body) && event != body) {
    violated("an event the quick look passes over is rewritten by the normalisation", body);
  }
  (void)relay::normalizeBusinessFailureFrame(body);
  if (streamed(body, pieceSize) != streamed(body, body.size() + 1)) {
    violated("the stream comes out differently when it arrives in pieces", body);
  }
  return 0;
}
