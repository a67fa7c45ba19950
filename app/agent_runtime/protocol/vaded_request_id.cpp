#include "app/agent_runtime/protocol/vaded_request_id.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string VadedRequestID::plainText() const {
  if (const auto* integerValue = ifInteger()) return foundation::FailureText("integer").integer("", *integerValue).plain();
  return foundation::FailureText("string").text("", *ifString()).plain();
}

std::string VadedRequestID::qualifiedText() const { return foundation::qualifiedText("VadedRequestID", plainText()); }

foundation::Json toJSON(const VadedRequestID& id) {
  if (const auto* integerValue = id.ifInteger()) return foundation::Json(static_cast<long long>(*integerValue));
  return foundation::Json(*id.ifString());
}

foundation::Decoded<VadedRequestID> fromJSON(const foundation::Json& json, foundation::JsonTag<VadedRequestID>) {
  if (const auto* integerValue = json.ifInteger()) return VadedRequestID::integer(*integerValue);
  if (const auto* text = json.ifString()) {
    if (text->empty()) return std::unexpected(foundation::dataCorrupted("A request id must not be an empty string."));
    return VadedRequestID::string(*text);
  }
  return std::unexpected(foundation::typeMismatch("Expected a request id (an integer or a string) but found " +
                                                  std::string(foundation::kindName(json.kind())) + " instead."));
}

}  // namespace wayfern

std::size_t std::hash<wayfern::VadedRequestID>::operator()(const wayfern::VadedRequestID& id) const noexcept {
  // Mix in the case so the integer 1 and the string "1" tend to land apart.
  if (const auto* integerValue = id.ifInteger()) return std::hash<std::int64_t>{}(*integerValue);
  return std::hash<std::string>{}(*id.ifString()) ^ 0x9E3779B97F4A7C15ULL;
}
