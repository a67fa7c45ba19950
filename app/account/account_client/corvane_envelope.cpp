#include "app/account/account_client/corvane_envelope.hpp"

#include <cmath>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// Deep enough for every record of the service, shallow enough to bound what a hostile answer costs.
constexpr std::size_t kCorvaneBodyMaximumDepth = 64;

// 2^63: the first whole double outside the signed 64-bit range.
constexpr double kFirstOutOfRangeDouble = 9223372036854775808.0;

}  // namespace

foundation::Decoded<CorvaneWireInteger> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneWireInteger>) {
  if (const std::int64_t* integer = json.ifInteger()) return CorvaneWireInteger{*integer};
  if (json.ifUnsignedInteger()) return std::unexpected(foundation::dataCorrupted("The number does not fit Int64."));
  if (const double* number = json.ifNumber()) {
    if (std::trunc(*number) != *number || *number < -kFirstOutOfRangeDouble || *number >= kFirstOutOfRangeDouble) {
      return std::unexpected(foundation::dataCorrupted("The number does not fit Int64."));
    }
    return CorvaneWireInteger{static_cast<std::int64_t>(*number)};
  }
  return std::unexpected(foundation::typeMismatch("Expected to decode Int64 but found " +
                                                  std::string(foundation::kindName(json.kind())) + " instead."));
}

foundation::Decoded<foundation::Json> readCorvaneBody(std::string_view body) {
  foundation::JsonReadOptions options;
  options.maximumDepth = kCorvaneBodyMaximumDepth;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  auto json = foundation::readJson(body, options);
  if (!json) return std::unexpected(foundation::dataCorrupted("The given data was not valid JSON."));
  return std::move(*json);
}

foundation::Decoded<CorvaneErrorEnvelope> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<CorvaneErrorEnvelope>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(code, reader.required<CorvaneWireInteger>("code"));
  FOUNDATION_TRY(message, reader.required<std::string>("msg"));
  return CorvaneErrorEnvelope{code.value, std::move(message)};
}

std::optional<CorvaneErrorEnvelope> decodeCorvaneErrorEnvelope(std::string_view body) {
  auto json = readCorvaneBody(body);
  if (!json) return std::nullopt;
  auto envelope = foundation::decodeJSON<CorvaneErrorEnvelope>(*json);
  if (!envelope) return std::nullopt;
  return std::move(*envelope);
}

}  // namespace wayfern
