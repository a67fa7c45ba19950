#include "app/account/account_client/corvane_membership_dto.hpp"

#include "app/account/account_client/corvane_envelope.hpp"

namespace wayfern {

foundation::Decoded<CorvaneMembershipDTO> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<CorvaneMembershipDTO>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(createTime, reader.required<CorvaneWireInteger>("create_time"));
  FOUNDATION_TRY(interval, reader.required<std::string>("interval"));
  FOUNDATION_TRY(nextBillingTime, reader.required<double>("next_billing_time"));
  FOUNDATION_TRY(planID, reader.required<CorvaneWireInteger>("plan_id"));
  FOUNDATION_TRY(payStatus, reader.required<std::string>("pay_status"));
  FOUNDATION_TRY(paymentMethod, reader.required<std::string>("payment_method"));
  FOUNDATION_TRY(planName, reader.required<std::string>("plan_name"));
  FOUNDATION_TRY(isIOS, reader.required<bool>("is_ios"));
  FOUNDATION_TRY(subscriptionStatus, reader.required<std::string>("subscription_status"));
  return CorvaneMembershipDTO{CorvaneMembership{createTime.value, std::move(interval), nextBillingTime, planID.value,
                                                std::move(payStatus), std::move(paymentMethod), std::move(planName),
                                                isIOS, std::move(subscriptionStatus)}};
}

}  // namespace wayfern
