#pragma once
// The browser service of a provider built without its browser connection: programs run, and every browser
// call they make fails with browserMethodUnavailable naming the method, so nothing is reported as done
// that was not. It asks the user nothing, defers nothing and never needs a connection setup.
#include "browser_provider/service/browser_service_overrides.hpp"

namespace browser_provider {

class UnbuiltBrowserService final : public CorvaneZurireviBrowserService {
 public:
  CORVANE_ZURIREVI_BROWSER_SERVICE_OVERRIDES
};

}  // namespace browser_provider
