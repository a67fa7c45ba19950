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
// failure's path.
//
// Where the object's member names differ from the record's (a peer's snake_case, a shorter key),
// name each key beside its member:
//
//   FOUNDATION_JSON_RECORD_KEYED(Route, (id, "id"), (wireModelID, "wire_model_id"))
//
// A record whose header is included widely keeps its toJSON/fromJSON declarations there and describes
// itself in its .cpp with FOUNDATION_JSON_RECORD_OUT_OF_LINE, the same list.
//
// Records whose form differs otherwise (checks across members, versions, a member written in another
// form) keep hand-written toJSON/fromJSON.
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/tuple/elem.hpp>
#include <boost/preprocessor/variadic/size.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>

#include "foundation/json/json_coding.hpp"

namespace foundation::detail {

template <class T>
inline constexpr bool isOptionalMember = false;
template <class T>
inline constexpr bool isOptionalMember<std::optional<T>> = true;

template <class T>
using RecordMembers = boost::describe::describe_members<T, boost::describe::mod_public>;

// A keyed record's keys, found by argument-dependent lookup in the record's namespace.
template <class T>
concept KeyedRecord = requires { jsonRecordKeys(JsonTag<T>{}); };

// The object member name of the record's member at `index`.
template <class T, class Member, std::size_t index>
constexpr std::string_view recordKey() {
  if constexpr (KeyedRecord<T>) {
    return jsonRecordKeys(JsonTag<T>{})[index];
  } else {
    return Member::name;
  }
}

template <class T>
Json recordToJSON(const T& record) {
  JsonObjectWriter writer;
  using Members = RecordMembers<T>;
  boost::mp11::mp_for_each<boost::mp11::mp_iota<boost::mp11::mp_size<Members>>>([&](auto index) {
    using Member = boost::mp11::mp_at_c<Members, decltype(index)::value>;
    constexpr auto key = recordKey<T, Member, decltype(index)::value>();
    const auto& value = record.*Member::pointer;
    if constexpr (isOptionalMember<std::remove_cvref_t<decltype(value)>>) {
      writer.setIfPresent(std::string(key), value);
    } else {
      writer.set(std::string(key), value);
    }
  });
  return writer.done();
}

template <class T, class Member>
using RecordMemberType = std::remove_cvref_t<decltype(std::declval<T&>().*Member::pointer)>;

// Reads the members in the order listed (a braced list is evaluated from left to right), then builds
// the record from them, so its members need not be default-constructible.
template <class T, template <class...> class List, class... Members, std::size_t... indices>
Decoded<T> recordFromMembers(const JsonObjectReader& reader, List<Members...>, std::index_sequence<indices...>) {
  std::optional<DecodingFailure> failure;
  const auto read = [&]<class Member, std::size_t index>(Member, std::integral_constant<std::size_t, index>)
      -> std::optional<RecordMemberType<T, Member>> {
    using Value = RecordMemberType<T, Member>;
    constexpr auto key = recordKey<T, Member, index>();
    if (failure) return std::nullopt;
    if constexpr (isOptionalMember<Value>) {
      auto value = reader.template optional<typename Value::value_type>(key);
      if (value) return std::move(*value);
      failure = std::move(value).error();
    } else {
      auto value = reader.template required<Value>(key);
      if (value) return std::move(*value);
      failure = std::move(value).error();
    }
    return std::nullopt;
  };
  std::tuple<std::optional<RecordMemberType<T, Members>>...> values{
      read(Members{}, std::integral_constant<std::size_t, indices>{})...};
  if (failure) return std::unexpected(std::move(*failure));
  return std::apply([](auto&... value) { return T{std::move(*value)...}; }, values);
}

template <class T>
Decoded<T> recordFromJSON(const Json& json) {
  auto reader = JsonObjectReader::of(json);
  if (!reader) return std::unexpected(std::move(reader).error());
  return recordFromMembers<T>(*reader, RecordMembers<T>{},
                              std::make_index_sequence<boost::mp11::mp_size<RecordMembers<T>>::value>{});
}

}  // namespace foundation::detail

#define FOUNDATION_DETAIL_JSON_RECORD(specifier, Record, ...)                                   \
  BOOST_DESCRIBE_STRUCT(Record, (), (__VA_ARGS__))                                               \
  specifier ::foundation::Json toJSON(const Record& record) {                                    \
    return ::foundation::detail::recordToJSON(record);                                           \
  }                                                                                              \
  specifier ::foundation::Decoded<Record> fromJSON(const ::foundation::Json& json,               \
                                                   ::foundation::JsonTag<Record>) {              \
    return ::foundation::detail::recordFromJSON<Record>(json);                                   \
  }

// At namespace scope, in the record's namespace, after the record's definition.
#define FOUNDATION_JSON_RECORD(Record, ...) FOUNDATION_DETAIL_JSON_RECORD(inline, Record, __VA_ARGS__)

// The same in the record's .cpp, inside its namespace, for a header that declares toJSON and fromJSON
// itself: the files that include the header do not parse this one.
#define FOUNDATION_JSON_RECORD_OUT_OF_LINE(Record, ...) FOUNDATION_DETAIL_JSON_RECORD(, Record, __VA_ARGS__)

#define FOUNDATION_DETAIL_RECORD_MEMBER(r, data, index, pair) BOOST_PP_COMMA_IF(index) BOOST_PP_TUPLE_ELEM(2, 0, pair)
#define FOUNDATION_DETAIL_RECORD_KEY(r, data, index, pair) BOOST_PP_COMMA_IF(index) BOOST_PP_TUPLE_ELEM(2, 1, pair)

#define FOUNDATION_DETAIL_JSON_RECORD_KEYED(specifier, Record, ...)                                       \
  constexpr std::array<std::string_view, BOOST_PP_VARIADIC_SIZE(__VA_ARGS__)> jsonRecordKeys(              \
      ::foundation::JsonTag<Record>) {                                                                     \
    return {BOOST_PP_SEQ_FOR_EACH_I(FOUNDATION_DETAIL_RECORD_KEY, _, BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))}; \
  }                                                                                                        \
  FOUNDATION_DETAIL_JSON_RECORD(specifier, Record,                                                         \
                                BOOST_PP_SEQ_FOR_EACH_I(FOUNDATION_DETAIL_RECORD_MEMBER, _,                \
                                                        BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__)))

// At namespace scope, in the record's namespace, after the record's definition; every member as a
// (member, "key") pair, in the order of the definition.
#define FOUNDATION_JSON_RECORD_KEYED(Record, ...) FOUNDATION_DETAIL_JSON_RECORD_KEYED(inline, Record, __VA_ARGS__)

// The same in the record's .cpp, for a header that declares toJSON and fromJSON itself.
#define FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(Record, ...) \
  FOUNDATION_DETAIL_JSON_RECORD_KEYED(, Record, __VA_ARGS__)
