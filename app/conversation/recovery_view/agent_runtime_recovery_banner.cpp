#include "app/conversation/recovery_view/agent_runtime_recovery_banner.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kAgentRuntimeRecoveryEnglish[]{
    {"app.runtimeConnecting", "Connecting to the agent…"},
    {"common.retry", "Retry"},
};

constexpr LocalizedText kAgentRuntimeRecoveryArabic[]{
    {"app.runtimeConnecting", "جارٍ الاتصال بالوكيل…"},
    {"common.retry", "إعادة المحاولة"},
};

constexpr LocalizedText kAgentRuntimeRecoveryHebrew[]{
    {"app.runtimeConnecting", "מתחבר לסוכן…"},
    {"common.retry", "נסה שוב"},
};

}  // namespace

std::optional<AgentRuntimeRecoveryBanner> agentRuntimeRecoveryBanner(
    bool runtimeComposed, const std::optional<AgentRuntimeWorkAvailability>& availability) {
  if (!runtimeComposed) return AgentRuntimeRecoveryBanner{"home.warning.runtime", false};
  if (!availability || availability->kind() != AgentRuntimeWorkAvailability::Case::failed) return std::nullopt;
  using Failure = VadedAppServerFailure::Case;
  switch (availability->failure()->kind()) {
    case Failure::ownershipHeldByActiveApplication: return AgentRuntimeRecoveryBanner{"home.warning.runtimeOwnedByAnotherApp", false};
    case Failure::existingEngineUsingHome: return AgentRuntimeRecoveryBanner{"app.runtimeConnecting", false};
    default: return AgentRuntimeRecoveryBanner{"home.warning.runtime", true};
  }
}

std::string agentRuntimeRecoveryText(const std::string& key, WayfernLanguage language) {
  // The warnings are the home catalog's, which the home window shows them from too.
  if (key.starts_with("home.")) return homeText(key, language);
  static const LocalizedTextCatalog catalog{kAgentRuntimeRecoveryEnglish,
                                            {{WayfernLanguage::arabic, kAgentRuntimeRecoveryArabic},
                                             {WayfernLanguage::hebrew, kAgentRuntimeRecoveryHebrew}}};
  return catalog.text(key, language);
}

}  // namespace wayfern
