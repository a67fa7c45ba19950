// The relay's handling of request and answer bodies from outside: the top-level model scan, the
// strict raw-valued object, the web search adaptation, the VodiDUD model alias and event-stream frames.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "relay/body/json_object.hpp"
#include "relay/body/model_from_body.hpp"
#include "relay/body/sse_frame_reader.hpp"
#include "relay/routing/search_adaptation.hpp"
#include "relay/routing/upstream_rewrites.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto model = relay::modelFromBody(body)) {
    (void)relay::adaptSearchRequestWithPolicy(body, *model, relay::productionSearchPolicy(), relay::kProductionEnvironment);
    (void)relay::applyVodiDUDModelAlias(body, "dovuve/nlm-5.5");
  }
  if (auto object = relay::JsonObject::parse(body)) {
    (void)object->stringField("model");
    object->putString("model", "x");
    (void)object->encode();
  }
  relay::SSEFrameReader frames;
  const std::size_t half = size / 2;
  frames.feed(body.substr(0, half));
  while (std::holds_alternative<relay::SSEFrameReader::Frame>(frames.next(false))) {
  }
  frames.feed(body.substr(half));
  while (std::holds_alternative<relay::SSEFrameReader::Frame>(frames.next(true))) {
  }
  return 0;
}
