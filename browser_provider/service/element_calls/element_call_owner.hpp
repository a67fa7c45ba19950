#pragma once
// The owners of the calls the element actions carry out: they check, then hand over.
#include <memory>

#include "browser_provider/service/element_calls/browser_element_actions.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

class ElementCallOwner : public BrowserCallOwner {
 public:
  explicit ElementCallOwner(std::shared_ptr<BrowserElementActions> actions) : actions_(std::move(actions)) {}

 protected:
  BrowserElementActions& actions() { return *actions_; }

 private:
  std::shared_ptr<BrowserElementActions> actions_;
};

}  // namespace browser_provider
