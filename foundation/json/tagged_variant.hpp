#pragma once
// The stored form of a tagged variant: an object with exactly one member named after its case.
// The member holds an object of the payload's labelled fields, {"_0": payload} for an unlabelled
// payload, or an empty object for a case without payload.
#include <span>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace foundation {

inline constexpr std::string_view kTaggedVariantKeyCountMessage = "Invalid number of keys found, expected one.";
inline constexpr std::string_view kUnlabelledPayloadKey = "_0";

struct TaggedCase {
  std::string_view name;
  const Json* payload;
};

// Finds the single member that names one of `caseNames`; members naming no case are not counted.
// Zero or several such members fail as a type mismatch with kTaggedVariantKeyCountMessage.
Decoded<TaggedCase> readTaggedCase(const Json& json, std::span<const std::string_view> caseNames);

Json taggedCase(std::string_view caseName, Json payload = Json(JsonObject{}));
Json unlabelledPayload(Json payload);

// The payload of an unlabelled case: the "_0" member of the case's object.
template <class T>
Decoded<T> readUnlabelledPayload(const TaggedCase& tagged) {
  auto reader = JsonObjectReader::of(*tagged.payload);
  if (!reader) return std::unexpected(insideKey(std::move(reader).error(), tagged.name));
  auto value = reader->template required<T>(kUnlabelledPayloadKey);
  if (!value) return std::unexpected(insideKey(std::move(value).error(), tagged.name));
  return value;
}

// The object of a case without payload: it must be an object; its members are not read.
Decoded<const JsonObject*> readCaseObject(const TaggedCase& tagged);

// An enumeration whose cases carry no payload, stored as {"<case name>": {}}.
template <NamedEnum E>
Json payloadlessCase(E value) {
  return taggedCase(caseName(value));
}

template <NamedEnum E>
Decoded<E> readPayloadlessCase(const Json& json) {
  FOUNDATION_TRY(tagged, readTaggedCase(json, caseNames<E>()));
  FOUNDATION_TRY(object, readCaseObject(tagged));
  static_cast<void>(object);
  return *caseFromName<E>(tagged.name);
}

}  // namespace foundation
