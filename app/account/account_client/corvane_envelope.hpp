#pragma once
// The account service's JSON envelopes: every 2xx answer wraps its record in {"code", "data", "msg"};
// a refused answer may carry {"code", "msg"}. Keys match exactly, unlisted members are ignored,
// required members may be neither missing nor null, and a member of the wrong type fails decoding even
// when it is optional.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

// An integer member of the wire records: a JSON number that is whole and fits 64 signed bits.
struct CorvaneWireInteger {
  std::int64_t value = 0;
};
foundation::Decoded<CorvaneWireInteger> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneWireInteger>);

// The JSON document of an answer body; a body that is not JSON fails as corrupted data.
foundation::Decoded<foundation::Json> readCorvaneBody(std::string_view body);

template <class Record>
struct CorvaneEnvelope {
  std::int64_t code = 0;        // 0 is success; any other value is a business rejection
  std::optional<Record> data;   // none when missing or null
  std::string message;
};

struct CorvaneErrorEnvelope {
  std::int64_t code = 0;
  std::string message;
  friend bool operator==(const CorvaneErrorEnvelope&, const CorvaneErrorEnvelope&) = default;
};
foundation::Decoded<CorvaneErrorEnvelope> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<CorvaneErrorEnvelope>);

// The envelope of an answer body: "code", "data" and "msg", decoded in that order.
template <class Record>
foundation::Decoded<CorvaneEnvelope<Record>> decodeCorvaneEnvelope(std::string_view body) {
  FOUNDATION_TRY(json, readCorvaneBody(body));
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(code, reader.required<CorvaneWireInteger>("code"));
  FOUNDATION_TRY(data, reader.optional<Record>("data"));
  FOUNDATION_TRY(message, reader.required<std::string>("msg"));
  return CorvaneEnvelope<Record>{code.value, std::move(data), std::move(message)};
}

// The error envelope of a refused answer's body, or nothing when the body is not one.
std::optional<CorvaneErrorEnvelope> decodeCorvaneErrorEnvelope(std::string_view body);

}  // namespace wayfern
