#include "app/settings_window/memory/settings_memory_failure_text.hpp"

#include <type_traits>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string settingsMemoryFailureText(const AgentMemorySettingsFailure& failure) {
  foundation::FailureText text(failure.kind());
  std::visit(
      [&text](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, std::string>) {
          text.text("", payload);
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeCompositionFailure>) {
          text.raw("", foundation::qualifiedText("AgentRuntimeCompositionFailure", foundation::caseName(payload.kind())));
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeBusFailure>) {
          text.raw("", foundation::qualifiedText("AgentRuntimeBusFailure", foundation::caseName(payload.kind())));
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeDeliveryChannelFailure>) {
          text.raw("", foundation::qualifiedText("AgentRuntimeDeliveryChannelFailure",
                                                 foundation::caseName(payload.kind())));
        }
      },
      failure.payload());
  return text.qualified("AgentMemorySettingsFailure");
}

}  // namespace wayfern
