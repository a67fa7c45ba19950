#pragma once
// Copies, moves, destruction and equality of a value type, declared in its header and defined once in
// its .cpp. A type holding a large std::variant (a failure with one payload per case) otherwise has the
// variant's machinery instantiated and compiled again in every file that passes the type around.
//
// Each member keeps the noexcept the compiler would have given it: that of the
// `Stored` member (the one member whose copies and moves may throw), so moving a value into a vector
// or an expected behaves as before.
#include <type_traits>

// Inside the class: declares the members.
#define FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(Type, Stored)                                 \
  Type(const Type&) noexcept(std::is_nothrow_copy_constructible_v<Stored>);              \
  Type(Type&&) noexcept(std::is_nothrow_move_constructible_v<Stored>);                   \
  Type& operator=(const Type&) noexcept(std::is_nothrow_copy_assignable_v<Stored>);      \
  Type& operator=(Type&&) noexcept(std::is_nothrow_move_assignable_v<Stored>);           \
  ~Type();                                                                               \
  friend bool operator==(const Type&, const Type&)

// In the type's .cpp, inside its namespace: defines them as the compiler would have.
#define FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(Type, Stored)                                       \
  Type::Type(const Type&) noexcept(std::is_nothrow_copy_constructible_v<Stored>) = default;            \
  Type::Type(Type&&) noexcept(std::is_nothrow_move_constructible_v<Stored>) = default;                 \
  Type& Type::operator=(const Type&) noexcept(std::is_nothrow_copy_assignable_v<Stored>) = default;    \
  Type& Type::operator=(Type&&) noexcept(std::is_nothrow_move_assignable_v<Stored>) = default;         \
  Type::~Type() = default;                                                                             \
  bool operator==(const Type&, const Type&) = default
