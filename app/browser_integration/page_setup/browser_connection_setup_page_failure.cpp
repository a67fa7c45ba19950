#include "app/browser_integration/page_setup/browser_connection_setup_page_failure.hpp"

namespace wayfern {
namespace {

struct PageCode {
  std::string operator()(const BrowserConnectionSetupPageFailure::ThreadRequired&) const { return "threadRequired"; }
  std::string operator()(const BrowserConnectionSetupPageFailure::InvalidRequest&) const {
    return "invalidBrowserConnectionSetupRequest";
  }
  std::string operator()(const AgentRuntimeCompositionFailure&) const { return "runtimeUnavailable"; }
  std::string operator()(const ConversationBrowserConnectionSetupFailure& failure) const { return failure.code(); }
  std::string operator()(const AgentRuntimeBusFailure& failure) const { return failure.diagnosticCode(); }
};

}  // namespace

std::string BrowserConnectionSetupPageFailure::code() const { return std::visit(PageCode{}, value); }

}  // namespace wayfern
