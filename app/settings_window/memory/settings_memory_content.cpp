#include "app/settings_window/memory/settings_memory_content.hpp"

namespace wayfern {
namespace {

using PhaseKind = AgentMemorySettingsPhase::Kind;

SettingsMemoryContent::Section sectionWithoutSettings(PhaseKind phase, bool isRuntimeReady) {
  switch (phase) {
    case PhaseKind::idle:
    case PhaseKind::loading:
      return SettingsMemoryContent::Section::loading;
    case PhaseKind::ready:
      return SettingsMemoryContent::Section::loadFailure;
    case PhaseKind::failed:
      break;
  }
  // A runtime that is not running yet is no failure to show: the page loads once it is ready.
  return isRuntimeReady ? SettingsMemoryContent::Section::loadFailure : SettingsMemoryContent::Section::nothing;
}

}  // namespace

SettingsMemoryContent SettingsMemoryContent::make(const AgentMemorySettingsHandle& handle, bool isRuntimeReady) {
  SettingsMemoryContent content;
  const bool isPending = handle.pendingOperation().has_value();
  if (const auto& snapshot = handle.snapshot()) {
    content.section = Section::settings;
    content.settingsCard = SettingsMemorySettingsCard{
        .isEnabled = snapshot->isEnabled,
        .allowsExternalContext = snapshot->allowsExternalContext,
        .isCardEnabled = handle.phase().kind == PhaseKind::ready,
        .controlsEnabled = !isPending,
        .progressRow = handle.pendingOperation(),
    };
    if (const auto& failure = handle.operationFailure()) {
      content.updateFailureCard = SettingsMemoryUpdateFailureCard{
          .textKey = failure->isResetFailure() ? "settings.memory.outcomeUnknown" : "settings.memory.updateFailed",
          .refreshEnabled = !isPending,
      };
    }
  } else {
    content.section = sectionWithoutSettings(handle.phase().kind, isRuntimeReady);
  }

  if (const auto& failure = handle.resetFailure()) {
    content.resetResult = ResetResult::failed;
    content.resetResultKey = failure->isResetFailure() ? "settings.memory.reset.unknown" : "settings.memory.reset.failed";
  } else if (handle.didResetMemories()) {
    content.resetResult = ResetResult::succeeded;
    content.resetResultKey = "settings.memory.reset.succeeded";
  }
  return content;
}

}  // namespace wayfern
