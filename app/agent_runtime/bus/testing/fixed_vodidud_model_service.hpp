#pragma once
// The account side's route state, fixed per test: the VodiDUD model service lives in the same process
// as the bus, so no peer stands in for it.
#include "app/account/account_services/vodidud_model_service.hpp"

namespace wayfern::testing {

class FixedVodiDUDModelService final : public VodiDUDModelService {
 public:
  explicit FixedVodiDUDModelService(VodiDUDRouteState state) : state_(state) {}
  boost::asio::awaitable<VodiDUDRouteState> restoredRouteState() override { co_return state_; }

 private:
  VodiDUDRouteState state_;
};

}  // namespace wayfern::testing
