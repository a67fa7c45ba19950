#include "app/shared_values/account/corvane_resource.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(CorvaneResource, RawValuesAreTheCaseNames) {
  const std::pair<CorvaneResource, std::string_view> cases[] = {
      {CorvaneResource::user, "user"},
      {CorvaneResource::membership, "membership"},
      {CorvaneResource::usage, "usage"},
      {CorvaneResource::refresh, "refresh"},
      {CorvaneResource::signOut, "signOut"},
  };
  for (const auto& [resource, text] : cases) {
    EXPECT_EQ(rawValue(resource), text);
    EXPECT_EQ(corvaneResourceFromRawValue(text), resource);
  }
  EXPECT_FALSE(corvaneResourceFromRawValue("signout").has_value());
}

}  // namespace
}  // namespace wayfern
