#include "relay/recovery/media_rejection.hpp"

#include "relay/body/json_object.hpp"

namespace relay {

bool isMediaBudgetRefusal(std::string_view body) {
  const auto refusal = JsonObject::parse(body);
  const auto rawError = refusal ? refusal->raw("error") : std::nullopt;
  const auto error = rawError ? JsonObject::parse(*rawError) : std::unexpected(std::string());
  if (!error || error->stringField("type") != "invalid_request_error" || error->stringField("code") != "validation_error") {
    return false;
  }
  const std::string message = error->stringField("message");
  return message == "media inputs exceed the encoded media budget after processing" ||
         message == "media inputs exceed the remaining encoded media budget after processing";
}

std::string accountChangedRefusalBody() {
  return R"({"error":{"type":"invalid_request_error","message":"The account for automatic context recovery has changed."}})";
}

std::string recoveryExpiredRefusalBody() { return R"({"error":{"message":"Media recovery authorization expired."}})"; }

std::string summaryUnpreparedRefusalBody() {
  return R"({"error":{"type":"invalid_request_error","message":"Cannot prepare the media recovery summary: an original image could not be preserved."}})";
}

}  // namespace relay
