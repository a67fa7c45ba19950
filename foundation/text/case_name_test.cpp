#include "foundation/text/case_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/failure_text.hpp"

namespace foundation {
namespace {

FOUNDATION_NAMED_ENUM(Season,
                      spring,  // a comment beside a case stays a comment
                      summer,
                      autumn,
                      winter);

class Door {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(State, open, closed, lockedShut);
};

FOUNDATION_NAMED_ENUM(Single, only);

// The names come from the cases at compile time.
static_assert(caseName(Season::autumn) == "autumn");
static_assert(caseName(Door::State::lockedShut) == "lockedShut");
static_assert(caseFromName<Season>("winter") == Season::winter);
static_assert(!caseFromName<Season>("Winter").has_value());
static_assert(caseCount<Season> == 4 && caseCount<Door::State> == 3 && caseCount<Single> == 1);
static_assert(NamedEnum<Season> && !NamedEnum<int>);

enum class Undescribed { a };
static_assert(!NamedEnum<Undescribed>);

template <class E>
void expectRoundTrip() {
  const auto names = caseNames<E>();
  ASSERT_EQ(names.size(), caseCount<E>);
  ASSERT_EQ(allCases<E>().size(), caseCount<E>);
  for (std::size_t index = 0; index < names.size(); ++index) {
    const auto value = static_cast<E>(index);
    EXPECT_EQ(allCases<E>()[index], value);
    EXPECT_EQ(caseName(value), names[index]);
    EXPECT_EQ(caseFromName<E>(names[index]), value);
  }
}

TEST(CaseName, EveryCaseRoundTripsThroughItsName) {
  expectRoundTrip<Season>();
  expectRoundTrip<Door::State>();
  expectRoundTrip<Single>();
  EXPECT_EQ(std::vector<std::string_view>(caseNames<Season>().begin(), caseNames<Season>().end()),
            (std::vector<std::string_view>{"spring", "summer", "autumn", "winter"}));
}

TEST(CaseName, OnlyAnExactNameNamesACase) {
  for (const std::string_view name : {"", "Open", "open ", " open", "ope", "opened", "closedlockedShut"}) {
    EXPECT_FALSE(caseFromName<Door::State>(name).has_value()) << name;
  }
  EXPECT_FALSE(caseFromName<Door::State>(std::string_view("open\0", 5)).has_value());
}

TEST(CaseName, FailureTextTakesTheCase) {
  EXPECT_EQ(FailureText(Door::State::lockedShut).integer("bolts", 2).qualified("Door"),
            "Wayfern.Door.lockedShut(bolts: 2)");
}

TEST(CaseNameDeathTest, AValueThatIsNoCaseBreaksTheContract) {
  EXPECT_DEATH(static_cast<void>(caseName(static_cast<Season>(4))), "no case of the enumeration has the value 4");
  EXPECT_DEATH(static_cast<void>(caseName(static_cast<Door::State>(-1))), "value -1 .*Door::State");
}

}  // namespace
}  // namespace foundation
