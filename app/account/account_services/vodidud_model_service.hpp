#pragma once
// The VodiDUD model service as the runtime bus reads it: whether the selected route (the maker's
// service or the user's VodiDUD account) is synchronised, and which it is.
//
// Only this read is defined here; the service itself (its sign-in program driver, route and status
// restores) comes with the account and model services.
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/model/model_service.hpp"

namespace wayfern {

struct VodiDUDRouteState {
  bool routeSynchronized = false;
  ModelService selectedService = ModelService::corvane;
  friend bool operator==(const VodiDUDRouteState&, const VodiDUDRouteState&) = default;
};

class VodiDUDModelService {
 public:
  virtual ~VodiDUDModelService() = default;
  // Waits for a route restore under way, if any, then reads the route's state.
  virtual boost::asio::awaitable<VodiDUDRouteState> restoredRouteState() = 0;
};

}  // namespace wayfern
