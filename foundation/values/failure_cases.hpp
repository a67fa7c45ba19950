#pragma once
// A failure of several cases, each carrying at most one value, described once as the list of its cases.
// The list gives the named enumeration `Case` (every case has its name as text: foundation::caseName),
// one factory per case, `kind()`, `payload()` and the stored members. Texts that differ from the case
// names (codes, messages) stay with the failure, written against `kind()` and `payload()`.
//
//   // In the header:
//   //   (name)                   carries nothing: `name()`;
//   //   (name, Type)             carries a Type: `name(Type value)`;
//   //   (name, Type, FIELDS)     carries a record Type built from its fields in order, FIELDS being
//   //                            ((FieldType, field))...: `name(FieldType field, ...)`;
//   //   (name, Type, ownFactory) carries a Type whose factory the failure writes itself.
//   #define MEMORY_FAILURE_CASES ((runtime, AgentRuntimeBusFailure))((responseInvalid, std::string))((busy))
//   class MemoryFailure {
//    public:
//     // Every payload type once, std::monostate first where a case carries nothing.
//     using Payload = std::variant<std::monostate, AgentRuntimeBusFailure, std::string>;
//     FOUNDATION_FAILURE_CASES(MemoryFailure, MEMORY_FAILURE_CASES);
//     // Where the stable code is the case name.
//     FOUNDATION_FAILURE_CODE_IS_CASE_NAME
//   };
//   // In the .cpp, inside the namespace: the constructor, the factories, copies, moves and equality,
//   // compiled once there rather than in every file that passes the failure around.
//   FOUNDATION_DEFINE_FAILURE_CASES(MemoryFailure, MEMORY_FAILURE_CASES);
//
//   MemoryFailure::runtime(busFailure), MemoryFailure::busy(); failure.kind() == MemoryFailure::Case::busy.
#include <string_view>
#include <utility>

#include <boost/preprocessor/arithmetic/dec.hpp>
#include <boost/preprocessor/comparison/equal.hpp>
#include <boost/preprocessor/control/iif.hpp>
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/punctuation/is_begin_parens.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/stringize.hpp>
#include <boost/preprocessor/tuple/elem.hpp>
#include <boost/preprocessor/tuple/size.hpp>

#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

#define FOUNDATION_DETAIL_FAILURE_NAME(item) BOOST_PP_TUPLE_ELEM(0, item)
#define FOUNDATION_DETAIL_FAILURE_TYPE(item) BOOST_PP_TUPLE_ELEM(1, item)
// Expands `none(Self, item)` for (name), `with(Self, item)` for (name, Type), `fields(Self, item)` for
// (name, Type, FIELDS) and nothing for (name, Type, ownFactory).
#define FOUNDATION_DETAIL_FAILURE_BY_PAYLOAD(Self, item, none, with, fields)                     \
  BOOST_PP_IIF(BOOST_PP_EQUAL(BOOST_PP_TUPLE_SIZE(item), 1), none,                              \
               BOOST_PP_IIF(BOOST_PP_EQUAL(BOOST_PP_TUPLE_SIZE(item), 2), with,                 \
                            FOUNDATION_DETAIL_FAILURE_FIELDS_OR_OWN(item, fields)))(Self, item)
// The last element is the third one of a three-element item (and never out of range).
#define FOUNDATION_DETAIL_FAILURE_FIELDS_OR_OWN(item, fields)                                          \
  BOOST_PP_IIF(BOOST_PP_IS_BEGIN_PARENS(BOOST_PP_TUPLE_ELEM(BOOST_PP_DEC(BOOST_PP_TUPLE_SIZE(item)), item)), \
               fields, FOUNDATION_DETAIL_FAILURE_NOTHING)
#define FOUNDATION_DETAIL_FAILURE_NOTHING(Self, item)

// The fields of a (name, Type, FIELDS) case: as parameters, and as the record's initialisers.
#define FOUNDATION_DETAIL_FAILURE_FIELDS(item) BOOST_PP_TUPLE_ELEM(2, item)
#define FOUNDATION_DETAIL_FAILURE_PARAMETER(r, data, i, field) \
  BOOST_PP_COMMA_IF(i) BOOST_PP_TUPLE_ELEM(0, field) BOOST_PP_TUPLE_ELEM(1, field)
#define FOUNDATION_DETAIL_FAILURE_INITIALISER(r, data, i, field) \
  BOOST_PP_COMMA_IF(i) std::move(BOOST_PP_TUPLE_ELEM(1, field))
#define FOUNDATION_DETAIL_FAILURE_PARAMETERS(item) \
  BOOST_PP_SEQ_FOR_EACH_I(FOUNDATION_DETAIL_FAILURE_PARAMETER, ~, FOUNDATION_DETAIL_FAILURE_FIELDS(item))
#define FOUNDATION_DETAIL_FAILURE_INITIALISERS(item) \
  BOOST_PP_SEQ_FOR_EACH_I(FOUNDATION_DETAIL_FAILURE_INITIALISER, ~, FOUNDATION_DETAIL_FAILURE_FIELDS(item))

#define FOUNDATION_DETAIL_FAILURE_ENUMERATOR(r, Self, item) FOUNDATION_DETAIL_FAILURE_NAME(item),
#define FOUNDATION_DETAIL_FAILURE_NAME_TEXT(r, Self, item) BOOST_PP_STRINGIZE(FOUNDATION_DETAIL_FAILURE_NAME(item)) ", "

#define FOUNDATION_DETAIL_FAILURE_FACTORY_NONE(Self, item) static Self FOUNDATION_DETAIL_FAILURE_NAME(item)();
#define FOUNDATION_DETAIL_FAILURE_FACTORY_WITH(Self, item) \
  static Self FOUNDATION_DETAIL_FAILURE_NAME(item)(FOUNDATION_DETAIL_FAILURE_TYPE(item) value);
#define FOUNDATION_DETAIL_FAILURE_FACTORY_FIELDS(Self, item) \
  static Self FOUNDATION_DETAIL_FAILURE_NAME(item)(FOUNDATION_DETAIL_FAILURE_PARAMETERS(item));
#define FOUNDATION_DETAIL_FAILURE_FACTORY(r, Self, item)                                   \
  FOUNDATION_DETAIL_FAILURE_BY_PAYLOAD(Self, item, FOUNDATION_DETAIL_FAILURE_FACTORY_NONE, \
                                       FOUNDATION_DETAIL_FAILURE_FACTORY_WITH,             \
                                       FOUNDATION_DETAIL_FAILURE_FACTORY_FIELDS)

// Inside the failure's class, after `Payload`; its stored members are private, and the access after it
// is public.
#define FOUNDATION_FAILURE_CASES(Self, CASES)                                                  \
 public:                                                                                       \
  enum class Case { BOOST_PP_SEQ_FOR_EACH(FOUNDATION_DETAIL_FAILURE_ENUMERATOR, Self, CASES) }; \
  /* The names as case_name.hpp reads them: "first, second", without the last separator. */   \
  friend constexpr std::string_view foundationCaseListOf(Case*) {                              \
    constexpr std::string_view list =                                                          \
        BOOST_PP_SEQ_FOR_EACH(FOUNDATION_DETAIL_FAILURE_NAME_TEXT, Self, CASES);               \
    return list.substr(0, list.size() - 2);                                                    \
  }                                                                                            \
  BOOST_PP_SEQ_FOR_EACH(FOUNDATION_DETAIL_FAILURE_FACTORY, Self, CASES)                        \
                                                                                               \
 private:                                                                                      \
  Self(Case kind, Payload payload);                                                            \
  Case kind_;                                                                                  \
  Payload payload_;                                                                            \
                                                                                               \
 public:                                                                                       \
  Case kind() const { return kind_; }                                                          \
  const Payload& payload() const { return payload_; }                                          \
  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(Self, Payload)

// Inside the class, after FOUNDATION_FAILURE_CASES, where the failure's stable code is its case name.
#define FOUNDATION_FAILURE_CODE_IS_CASE_NAME \
  std::string_view code() const { return foundation::caseName(kind_); }

#define FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_NONE(Self, item) \
  Self Self::FOUNDATION_DETAIL_FAILURE_NAME(item)() {             \
    return {Case::FOUNDATION_DETAIL_FAILURE_NAME(item), Payload{}}; \
  }
#define FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_WITH(Self, item)                       \
  Self Self::FOUNDATION_DETAIL_FAILURE_NAME(item)(FOUNDATION_DETAIL_FAILURE_TYPE(item) value) { \
    return {Case::FOUNDATION_DETAIL_FAILURE_NAME(item), Payload(std::move(value))};     \
  }
#define FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_FIELDS(Self, item)                                       \
  Self Self::FOUNDATION_DETAIL_FAILURE_NAME(item)(FOUNDATION_DETAIL_FAILURE_PARAMETERS(item)) {           \
    return {Case::FOUNDATION_DETAIL_FAILURE_NAME(item),                                                   \
            Payload(FOUNDATION_DETAIL_FAILURE_TYPE(item){FOUNDATION_DETAIL_FAILURE_INITIALISERS(item)})}; \
  }
#define FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY(r, Self, item)                                   \
  FOUNDATION_DETAIL_FAILURE_BY_PAYLOAD(Self, item, FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_NONE, \
                                       FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_WITH,             \
                                       FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY_FIELDS)

// In the failure's .cpp, inside its namespace, with the same list.
#define FOUNDATION_DEFINE_FAILURE_CASES(Self, CASES)                                    \
  Self::Self(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {} \
  BOOST_PP_SEQ_FOR_EACH(FOUNDATION_DETAIL_DEFINE_FAILURE_FACTORY, Self, CASES)          \
  FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(Self, Self::Payload)
