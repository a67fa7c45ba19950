#include "foundation/values/typed_id.hpp"

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace foundation {
namespace {

struct OrderName : TypedID<OrderName, std::string> {};
struct InvoiceName : TypedID<InvoiceName, std::string> {};
struct StockRevision : TypedID<StockRevision, std::uint64_t, IDOrder::ordered> {
  StockRevision next() const { return StockRevision{rawValue + 1}; }
};

// Only lower-case letters.
class LetterCode : public CheckedID<LetterCode, std::string> {
 public:
  static std::optional<LetterCode> make(std::string_view text) {
    for (const char letter : text) {
      if (letter < 'a' || letter > 'z') return std::nullopt;
    }
    return LetterCode(std::string(text));
  }

 private:
  using CheckedID::CheckedID;
};

static_assert(!std::is_convertible_v<OrderName, InvoiceName>, "ids of different things never mix");
static_assert(!std::equality_comparable_with<OrderName, InvoiceName>);
static_assert(!std::totally_ordered<OrderName>, "a name is not ordered unless it asks to be");
static_assert(std::totally_ordered<StockRevision>);
static_assert(!std::is_constructible_v<LetterCode, std::string>, "a checked id comes from its factory only");

TEST(TypedIDTest, EqualAndHashedByItsValue) {
  const OrderName first{"A-1"};
  EXPECT_EQ(first, OrderName{std::string("A-1")});
  EXPECT_NE(first, OrderName{"A-2"});
  EXPECT_EQ(std::hash<OrderName>{}(first), std::hash<std::string>{}("A-1"));

  std::unordered_map<OrderName, int> counts;
  ++counts[OrderName{"A-1"}];
  ++counts[first];
  ++counts[OrderName{"A-2"}];
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts.at(first), 2);
}

TEST(TypedIDTest, OrderedIDsCompareByTheirValue) {
  const StockRevision revision{41};
  EXPECT_LT(revision, revision.next());
  EXPECT_EQ(revision.next(), StockRevision{42});
  EXPECT_EQ(StockRevision{}.rawValue, 0u);
}

TEST(TypedIDTest, CheckedIDsHoldOnlyWhatTheirFactoryAccepts) {
  EXPECT_FALSE(LetterCode::make("ab1"));
  const auto code = LetterCode::make("abc");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->rawValue(), "abc");
  EXPECT_EQ(*code, *LetterCode::make("abc"));
  EXPECT_NE(*code, *LetterCode::make("abd"));
  const std::unordered_set<LetterCode> codes{*code, *LetterCode::make("abc")};
  EXPECT_EQ(codes.size(), 1u);
  EXPECT_EQ(std::hash<LetterCode>{}(*code), std::hash<std::string>{}("abc"));
}

}  // namespace
}  // namespace foundation
