#include "app/agent_runtime/protocol/vaded_request_id.hpp"

#include <gtest/gtest.h>

#include <unordered_map>
#include <unordered_set>

namespace wayfern {
namespace {

TEST(VadedRequestID, IntegerAndStringIdsNeverMatch) {
  std::unordered_map<VadedRequestID, int> pending;
  pending[VadedRequestID::integer(1)] = 1;
  pending[VadedRequestID::string("1")] = 2;
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending.at(VadedRequestID::integer(1)), 1);
  EXPECT_EQ(pending.at(VadedRequestID::string("1")), 2);
  EXPECT_NE(VadedRequestID::integer(1), VadedRequestID::string("1"));
}

TEST(VadedRequestID, JSONFormKeepsTheCase) {
  EXPECT_EQ(toJSON(VadedRequestID::integer(7)), foundation::Json(7));
  EXPECT_EQ(toJSON(VadedRequestID::string("abc")), foundation::Json("abc"));
  EXPECT_EQ(foundation::decodeJSON<VadedRequestID>(foundation::Json(7)), VadedRequestID::integer(7));
  EXPECT_EQ(foundation::decodeJSON<VadedRequestID>(foundation::Json("abc")), VadedRequestID::string("abc"));
  for (const foundation::Json& refused : {foundation::Json(""), foundation::Json(), foundation::Json(1.0),
                                          foundation::Json(true), foundation::Json(foundation::JsonArray{})}) {
    EXPECT_FALSE(foundation::decodeJSON<VadedRequestID>(refused));
  }
}

TEST(VadedRequestID, TextForms) {
  EXPECT_EQ(VadedRequestID::integer(-3).plainText(), "integer(-3)");
  EXPECT_EQ(VadedRequestID::string("a\"b").plainText(), "string(\"a\\\"b\")");
  EXPECT_EQ(VadedRequestID::integer(7).qualifiedText(), "Wayfern.VadedRequestID.integer(7)");
}

TEST(VadedRequestOriginID, EqualityAndHashFollowTheUUID) {
  const auto uuid = foundation::Uuid::random();
  std::unordered_set<VadedRequestOriginID> origins{VadedRequestOriginID{uuid}, VadedRequestOriginID{uuid}};
  EXPECT_EQ(origins.size(), 1u);
  EXPECT_NE(VadedRequestOriginID{uuid}, VadedRequestOriginID{foundation::Uuid::random()});
}

}  // namespace
}  // namespace wayfern
