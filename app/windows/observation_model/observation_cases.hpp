#pragma once
// The tagged variants of the window observation vocabulary: one struct per case, and one visitor from
// several lambdas, one per case.
#include <type_traits>
#include <utility>
#include <variant>

#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

template <class... Handlers>
struct CaseVisitor : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Handlers>
CaseVisitor(Handlers...) -> CaseVisitor<Handlers...>;

}  // namespace wayfern

// One case of a tagged variant: a struct of the given fields, compared field by field.
//   OBSERVATION_CASE(attributeRead, WindowIdentity identity; AccessibilityAttribute attribute;);
#define OBSERVATION_CASE(Name, ...)                             \
  struct Name {                                                 \
    __VA_ARGS__                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  }

// The variant of a failure's cases, built implicitly from any one case.
#define OBSERVATION_CASES(Type, ...)                                                     \
  using Case = std::variant<__VA_ARGS__>;                                                \
  template <class C>                                                                     \
    requires std::is_constructible_v<Case, C>                                            \
  Type(C chosen) : value(std::move(chosen)) {}                                           \
  Case value;                                                                            \
  friend bool operator==(const Type&, const Type&) = default

// As OBSERVATION_CASES, for a variant of many cases: copies, moves, destruction and equality are compiled
// once, in the type's .cpp, with FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(Type, Type::Case).
#define OBSERVATION_CASES_OUT_OF_LINE(Type, ...)                                         \
  using Case = std::variant<__VA_ARGS__>;                                                \
  template <class C>                                                                     \
    requires std::is_constructible_v<Case, C>                                            \
  Type(C chosen) : value(std::move(chosen)) {}                                           \
  Case value;                                                                            \
  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(Type, Case)
