#pragma once
// Records whose JSON form is the plain mapping of their members: each member is the object member of
// the same name; an optional member is left out while empty, and reads as empty when missing or null.
// The record is described once, after its definition and in its own namespace, and both directions
// follow from that list:
//
//   struct Window {
//     std::uint32_t windowID = 0;
//     std::string title;
//     std::optional<std::string> address;
//   };
//   FOUNDATION_JSON_RECORD(Window, windowID, title, address)
//
// List every member, in the order of the definition: the record is built from the list. Decoding reads
// the members in that order and fails at the first that does not read, with the member's name in the
// failure's path. Records whose form differs from the mapping (other member names,
// checks across members, versions) keep hand-written toJSON/fromJSON.
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include "foundation/json/json_coding.hpp"

namespace foundation::detail {

template <class T>
inline constexpr bool isOptionalMember = false;
template <class T>
inline constexpr bool isOptionalMember<std::optional<T>> = true;

template <class T>
using RecordMembers = boost::describe::describe_members<T, boost::describe::mod_public>;

template <class T>
Json recordToJSON(const T& record) {
  JsonObjectWriter writer;
  boost::mp11::mp_for_each<RecordMembers<T>>([&](auto member) {
    const auto& value = record.*member.pointer;
    if constexpr (isOptionalMember<std::remove_cvref_t<decltype(value)>>) {
      writer.setIfPresent(member.name, value);
    } else {
      writer.set(member.name, value);
    }
  });
  return writer.done();
}

template <class T, class Member>
using RecordMemberType = std::remove_cvref_t<decltype(std::declval<T&>().*Member::pointer)>;

// Reads the members in the order listed (a braced list is evaluated from left to right), then builds
// the record from them, so its members need not be default-constructible.
template <class T, template <class...> class List, class... Members>
Decoded<T> recordFromMembers(const JsonObjectReader& reader, List<Members...>) {
  std::optional<DecodingFailure> failure;
  const auto read = [&]<class Member>(Member) -> std::optional<RecordMemberType<T, Member>> {
    using Value = RecordMemberType<T, Member>;
    if (failure) return std::nullopt;
    if constexpr (isOptionalMember<Value>) {
      auto value = reader.template optional<typename Value::value_type>(Member::name);
      if (value) return std::move(*value);
      failure = std::move(value).error();
    } else {
      auto value = reader.template required<Value>(Member::name);
      if (value) return std::move(*value);
      failure = std::move(value).error();
    }
    return std::nullopt;
  };
  std::tuple<std::optional<RecordMemberType<T, Members>>...> values{read(Members{})...};
  if (failure) return std::unexpected(std::move(*failure));
  return std::apply([](auto&... value) { return T{std::move(*value)...}; }, values);
}

template <class T>
Decoded<T> recordFromJSON(const Json& json) {
  auto reader = JsonObjectReader::of(json);
  if (!reader) return std::unexpected(std::move(reader).error());
  return recordFromMembers<T>(*reader, RecordMembers<T>{});
}

}  // namespace foundation::detail

// At namespace scope, in the record's namespace, after the record's definition.
#define FOUNDATION_JSON_RECORD(Record, ...)                                                      \
  BOOST_DESCRIBE_STRUCT(Record, (), (__VA_ARGS__))                                               \
  inline ::foundation::Json toJSON(const Record& record) {                                       \
    return ::foundation::detail::recordToJSON(record);                                           \
  }                                                                                              \
  inline ::foundation::Decoded<Record> fromJSON(const ::foundation::Json& json,                  \
                                                ::foundation::JsonTag<Record>) {                 \
    return ::foundation::detail::recordFromJSON<Record>(json);                                   \
  }
