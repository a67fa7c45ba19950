#include "app/computer_use/request_model/computer_action_evidence.hpp"

namespace wayfern {

foundation::Json ComputerApplicationActivationEvidence::jsonValue() const {
  foundation::JsonObject object{{"requestAccepted", requestAccepted},
                                {"observations", observations},
                                {"targetPid", targetProcessID},
                                {"lastApplicationActive", lastApplicationActive}};
  if (lastFrontmostProcessID) object.emplace("lastFrontmostPid", *lastFrontmostProcessID);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
