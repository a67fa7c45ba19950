#pragma once
// The VodiDUD model service as the runtime bus uses it: whether the selected route (the maker's
// service or the user's VodiDUD account) is synchronised, and which it is; and the credential the
// upstream rejected in a turn.
//
// Only this read is defined here; the service itself (its sign-in program driver, route and status
// restores) comes with the account and model services.
#include <boost/asio/awaitable.hpp>

#include "app/shared_values/model_service.hpp"
#include "foundation/text/uuid.hpp"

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
  // The upstream refused the credential of this revision.
  virtual boost::asio::awaitable<void> handleAuthenticationRejection(foundation::Uuid revision) = 0;
};

}  // namespace wayfern
