#include "foundation/values/out_of_line_members.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace foundation {
namespace {

// Moving this payload may throw, so a value holding it must not promise otherwise.
struct ThrowingMove {
  ThrowingMove() = default;
  ThrowingMove(const ThrowingMove&) = default;
  ThrowingMove(ThrowingMove&&) noexcept(false) {}
  ThrowingMove& operator=(const ThrowingMove&) = default;
  ThrowingMove& operator=(ThrowingMove&&) noexcept(false) { return *this; }
  friend bool operator==(const ThrowingMove&, const ThrowingMove&) = default;
};

// Two values as a type's header and .cpp would declare and define them.
class TextFailure {
 public:
  using Payload = std::variant<std::monostate, std::string, std::vector<int>>;
  explicit TextFailure(Payload payload) : payload_(std::move(payload)) {}
  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(TextFailure, Payload);

 private:
  Payload payload_;
};
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(TextFailure, Payload);

class ThrowingFailure {
 public:
  using Payload = std::variant<std::monostate, ThrowingMove>;
  ThrowingFailure() = default;
  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(ThrowingFailure, Payload);

 private:
  Payload payload_;
};
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(ThrowingFailure, Payload);

template <class Value, class Payload>
constexpr bool sameExceptionSpecifications =
    std::is_nothrow_copy_constructible_v<Value> == std::is_nothrow_copy_constructible_v<Payload> &&
    std::is_nothrow_move_constructible_v<Value> == std::is_nothrow_move_constructible_v<Payload> &&
    std::is_nothrow_copy_assignable_v<Value> == std::is_nothrow_copy_assignable_v<Payload> &&
    std::is_nothrow_move_assignable_v<Value> == std::is_nothrow_move_assignable_v<Payload>;

TEST(OutOfLineValueMembers, KeepThePayloadsExceptionSpecifications) {
  static_assert(sameExceptionSpecifications<TextFailure, TextFailure::Payload>);
  static_assert(std::is_nothrow_move_constructible_v<TextFailure>);
  static_assert(sameExceptionSpecifications<ThrowingFailure, ThrowingFailure::Payload>);
  static_assert(!std::is_nothrow_move_constructible_v<ThrowingFailure>);
  EXPECT_EQ(ThrowingFailure(), ThrowingFailure());
}

TEST(OutOfLineValueMembers, CopyMoveAndCompareThePayload) {
  const TextFailure text(std::string("disk full"));
  const TextFailure numbers(std::vector<int>{1, 2});
  TextFailure copy = text;
  EXPECT_EQ(copy, text);
  EXPECT_NE(copy, numbers);
  copy = numbers;
  EXPECT_EQ(copy, numbers);
  TextFailure moved = std::move(copy);
  EXPECT_EQ(moved, numbers);
  moved = TextFailure(std::string("disk full"));
  EXPECT_EQ(moved, text);
}

}  // namespace
}  // namespace foundation
