#pragma once
// The account side's route state, fixed per test, and the credential rejections it was told of: the
// VodiDUD model service lives in the same process as the bus, so no peer stands in for it.
#include <mutex>
#include <vector>

#include "app/agent_runtime/infrastructure/model_services/vodidud_model_service.hpp"

namespace wayfern::testing {

class FixedVodiDUDModelService final : public VodiDUDModelService {
 public:
  explicit FixedVodiDUDModelService(VodiDUDRouteState state) : state_(state) {}
  boost::asio::awaitable<VodiDUDRouteState> restoredRouteState() override { co_return state_; }
  boost::asio::awaitable<void> handleAuthenticationRejection(foundation::Uuid revision) override {
    std::lock_guard lock(mutex_);
    rejections_.push_back(revision);
    co_return;
  }

  std::vector<foundation::Uuid> rejections() const {
    std::lock_guard lock(mutex_);
    return rejections_;
  }

 private:
  VodiDUDRouteState state_;
  mutable std::mutex mutex_;
  std::vector<foundation::Uuid> rejections_;
};

}  // namespace wayfern::testing
