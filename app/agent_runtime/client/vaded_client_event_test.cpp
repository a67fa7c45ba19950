#include "app/agent_runtime/client/vaded_client_event.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

using Event = VadedClientEvent;
using LateResponseOutcome = VadedLateResponseOutcome;

const VadedRequestOriginID kOrigin{*foundation::Uuid::parse("0F2D8A5C-6B1E-4C3A-9D7F-2E4B6A8C0D1E")};
const VadedRequestOriginID kOtherOrigin{*foundation::Uuid::parse("0F2D8A5C-6B1E-4C3A-9D7F-2E4B6A8C0D1F")};

// Each value differs from every other; each equals a copy of itself.
TEST(VadedClientEvent, EqualOnlyWhenCaseAndEveryFieldAreEqual) {
  const std::vector<Event> distinct = {
      Event::serverRequest(VadedRequestID::integer(1), "item/tool/call", std::nullopt),
      Event::serverRequest(VadedRequestID::string("1"), "item/tool/call", std::nullopt),
      Event::serverRequest(VadedRequestID::integer(1), "item/tool/call", VadedJSONValue(nullptr)),
      Event::serverRequest(VadedRequestID::integer(1), "item/other", std::nullopt),
      Event::notification("item/tool/call", std::nullopt),
      Event::notification("item/tool/call", VadedJSONValue(VadedJSONObject{})),
      Event::notification("item/tool/call", VadedJSONValue(VadedJSONObject{{"n", 1}})),
      Event::notification("item/tool/call", VadedJSONValue(VadedJSONObject{{"n", 1.0}})),
      Event::lateResponse(VadedRequestID::integer(5), kOrigin, LateResponseOutcome::result(VadedJSONValue(true))),
      Event::lateResponse(VadedRequestID::integer(5), kOtherOrigin, LateResponseOutcome::result(VadedJSONValue(true))),
      Event::lateResponse(VadedRequestID::integer(5), std::nullopt, LateResponseOutcome::result(VadedJSONValue(true))),
      Event::lateResponse(VadedRequestID::integer(6), kOrigin, LateResponseOutcome::result(VadedJSONValue(true))),
      Event::lateResponse(VadedRequestID::integer(5), kOrigin, LateResponseOutcome::serverError(-1, "gone", std::nullopt)),
      Event::lateResponse(VadedRequestID::integer(5), kOrigin, LateResponseOutcome::serverError(-1, "gone", VadedJSONValue(nullptr))),
      Event::lateResponse(VadedRequestID::integer(5), kOrigin, LateResponseOutcome::serverError(-2, "gone", std::nullopt)),
      Event::lateResponse(VadedRequestID::integer(5), kOrigin, LateResponseOutcome::serverError(-1, "lost", std::nullopt)),
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const Event copy = distinct[i];
    EXPECT_EQ(copy, distinct[i]) << i;
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      if (i != j) {
        EXPECT_NE(distinct[i], distinct[j]) << i << " vs " << j;
      }
    }
  }
}

TEST(VadedClientEvent, CasesCarryTheirFields) {
  const Event late = Event::lateResponse(VadedRequestID::string("r"), std::nullopt,
                                         LateResponseOutcome::serverError(7, "no", VadedJSONValue("why")));
  ASSERT_EQ(late.kind(), Event::Case::lateResponse);
  const auto& response = std::get<Event::LateResponse>(late.payload());
  EXPECT_EQ(response.id, VadedRequestID::string("r"));
  EXPECT_FALSE(response.originID.has_value());
  ASSERT_EQ(response.outcome.kind(), LateResponseOutcome::Case::serverError);
  EXPECT_EQ(std::get<LateResponseOutcome::ServerError>(response.outcome.payload()),
            (LateResponseOutcome::ServerError{7, "no", VadedJSONValue("why")}));

  // A result that is itself an object stays a result.
  const LateResponseOutcome result = LateResponseOutcome::result(VadedJSONValue(VadedJSONObject{{"code", 7}}));
  EXPECT_EQ(result.kind(), LateResponseOutcome::Case::result);
  EXPECT_EQ(Event::notification("a", std::nullopt).kind(), Event::Case::notification);
  EXPECT_EQ(Event::serverRequest(VadedRequestID::integer(1), "a", std::nullopt).kind(), Event::Case::serverRequest);
}

}  // namespace
}  // namespace wayfern
