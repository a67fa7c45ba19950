// Arbitrary bytes as a model-service error body (the first two bytes choose the status): the evidence
// must never crash, and its texts stay within 512 characters whatever the body holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"
#include "foundation/text/utf8.hpp"

namespace {

bool withinLimit(const std::optional<std::string>& text) {
  return !text || foundation::text::graphemeCount(*text) <= 512;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t status = (data[0] << 8 | data[1]) % 700;
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto evidence = wayfern::CorvaneMeterProxyErrorEvidence::init(status, body);
  if (!withinLimit(evidence.message) || !withinLimit(evidence.rawMessage) || !withinLimit(evidence.type)) {
    std::abort();
  }
  wayfern::VadedJSONObject rendered;
  wayfern::addModelFacingEvidence(rendered, evidence);
  return 0;
}
