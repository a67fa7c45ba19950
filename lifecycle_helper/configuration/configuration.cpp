#include "lifecycle_helper/configuration/configuration.hpp"

namespace lifecycle_helper {

std::string_view modeName(HelperMode mode) {
  switch (mode) {
    case HelperMode::serve:
      return "serve";
    case HelperMode::processGuard:
      return "process-guard";
    case HelperMode::deliver:
      return "deliver";
    case HelperMode::deliverSession:
      return "deliver-session";
  }
  return "serve";
}

std::string_view trustName(TrustMode trust) { return trust == TrustMode::adhoc ? "adhoc" : "signed"; }

}  // namespace lifecycle_helper
