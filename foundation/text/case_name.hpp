#pragma once
// The name of an enumeration's case is the case's own identifier. An enumeration declared with
// FOUNDATION_NAMED_ENUM (FOUNDATION_NAMED_NESTED_ENUM inside a class) lists its cases once; the macro
// keeps that list as text, and the names are read from it at compile time. So a name cannot drift from
// its case, a new case has its name from the start, and nothing depends on an order kept by hand.
// Hand-written texts remain only where a text differs from the case name.
//
// The cases take no explicit values: case i has the value i (the compiler refuses a case list that is
// not plain identifiers). Comments beside the cases stay comments.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

// `enum class E { cases... }` at namespace scope, with the names of its cases.
#define FOUNDATION_NAMED_ENUM(E, ...) \
  enum class E { __VA_ARGS__ };       \
  constexpr std::string_view foundationCaseListOf(E*) { return #__VA_ARGS__; }

// `enum class E { cases... }` as a member of a class, with the names of its cases.
#define FOUNDATION_NAMED_NESTED_ENUM(E, ...) \
  enum class E { __VA_ARGS__ };              \
  friend constexpr std::string_view foundationCaseListOf(E*) { return #__VA_ARGS__; }

namespace foundation {

// An enumeration declared with one of the macros above; its list is found by argument-dependent lookup.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E* tag) {
  { foundationCaseListOf(tag) } -> std::same_as<std::string_view>;
};

namespace detail {

// The list is the macro's arguments as one text: "first, second, third".
constexpr std::size_t countCases(std::string_view list) {
  std::size_t count = 1;
  for (const char character : list) count += character == ',' ? 1 : 0;
  return count;
}

constexpr bool isIdentifier(std::string_view text) {
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
  for (const char character : text) {
    const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    if (!letter && character != '_' && !(character >= '0' && character <= '9')) return false;
  }
  return true;
}

template <std::size_t N>
constexpr bool allIdentifiers(const std::array<std::string_view, N>& names) {
  for (const std::string_view name : names) {
    if (!isIdentifier(name)) return false;
  }
  return true;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> splitCases(std::string_view list) {
  std::array<std::string_view, N> names{};
  for (std::size_t index = 0; index < N; ++index) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names[index] = name;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return names;
}

template <class E, std::size_t N>
constexpr std::array<E, N> casesInOrder() {
  std::array<E, N> cases{};
  for (std::size_t index = 0; index < N; ++index) cases[index] = static_cast<E>(index);
  return cases;
}

template <NamedEnum E>
struct CaseTable {
  static constexpr std::string_view list = foundationCaseListOf(static_cast<E*>(nullptr));
  static constexpr std::array names = splitCases<countCases(list)>(list);
  static constexpr std::array cases = casesInOrder<E, names.size()>();
  static_assert(allIdentifiers(names), "a named enumeration lists plain case identifiers");
};

// A value that is no case of its enumeration (an integer cast into it) breaks the caller's contract:
// says which enumeration and value, then aborts.
[[noreturn]] void caseOutOfRange(std::string_view enumeration, long long value);

}  // namespace detail

// The number of cases of E.
template <NamedEnum E>
inline constexpr std::size_t caseCount = detail::CaseTable<E>::names.size();

// E's cases, in declaration order.
template <NamedEnum E>
constexpr const std::array<E, caseCount<E>>& allCases() {
  return detail::CaseTable<E>::cases;
}

// The names of E's cases, in declaration order.
template <NamedEnum E>
constexpr std::span<const std::string_view> caseNames() {
  return detail::CaseTable<E>::names;
}

// The case's name: "standardOutputClosed" for `Case::standardOutputClosed`.
template <NamedEnum E>
constexpr std::string_view caseName(E value) {
  const auto index = std::to_underlying(value);
  if (index >= 0 && static_cast<std::size_t>(index) < caseCount<E>) {
    return detail::CaseTable<E>::names[static_cast<std::size_t>(index)];
  }
  detail::caseOutOfRange(__PRETTY_FUNCTION__, static_cast<long long>(index));
}

// The case a name names, compared exactly; nothing for a name that is no case of E.
template <NamedEnum E>
constexpr std::optional<E> caseFromName(std::string_view name) {
  const auto& names = detail::CaseTable<E>::names;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) return static_cast<E>(index);
  }
  return std::nullopt;
}

}  // namespace foundation
