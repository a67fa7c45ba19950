#include "app/settings_window/archive/settings_archived_conversations_presentation.hpp"

#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/settings_window/archive/settings_archived_conversations_text.hpp"
#include "app/settings_window/style/settings_text_format.hpp"

namespace wayfern {

SettingsArchivedConversationsOverlay settingsArchivedConversationsOverlay(const HomeThreadCollectionState& state,
                                                                          bool listEmpty) {
  if (!listEmpty) return SettingsArchivedConversationsOverlay::none;
  switch (state.kind) {
    case HomeThreadCollectionState::Case::idle:
    case HomeThreadCollectionState::Case::loading:
      return SettingsArchivedConversationsOverlay::loading;
    case HomeThreadCollectionState::Case::ready:
      return SettingsArchivedConversationsOverlay::empty;
    case HomeThreadCollectionState::Case::failed:
      return SettingsArchivedConversationsOverlay::failed;
  }
  return SettingsArchivedConversationsOverlay::none;
}

SettingsArchivedConversationsFooter settingsArchivedConversationsFooter(bool hasMore, bool isLoadingMore) {
  if (!hasMore) return SettingsArchivedConversationsFooter::none;
  return isLoadingMore ? SettingsArchivedConversationsFooter::loadingMore
                       : SettingsArchivedConversationsFooter::loadMoreButton;
}

std::vector<SettingsArchivedConversationRow> settingsArchivedConversationRows(const HomeViewModel& model,
                                                                              WayfernLanguage language) {
  const auto& threads = model.historyThreads();
  const auto& pending = model.pendingThreadOperations();
  std::vector<SettingsArchivedConversationRow> rows;
  rows.reserve(threads.size());
  for (const auto& summary : threads) {
    const auto* application = summary.targetApplicationResolution.application();
    const auto operation = pending.find(summary.id.rawValue());
    rows.push_back({.summary = summary,
                    .application = application ? std::optional(*application) : std::nullopt,
                    .title = displayTitle(summary, language),
                    // An archive pending for the row leaves its restore button in place.
                    .isRestoring = operation != pending.end() &&
                                   operation->second == HomeThreadManagementOperation::unarchive,
                    .hasSeparator = summary.id != threads.back().id});
  }
  return rows;
}

std::string settingsArchivedConversationsFailureCode(const std::optional<HomeThreadManagementFailure>& failure) {
  return failure ? failure->code() : "unknown";
}

SettingsArchivedConversationsAlert settingsArchivedConversationsAlert(
    const std::optional<HomeThreadManagementFailure>& failure, WayfernLanguage language) {
  return {.title = settingsArchivedConversationsText("home.history.operation.failed.title", language),
          .message = settingsFormatArguments(settingsArchivedConversationsText("home.history.operation.failed.detail", language),
                                             {settingsArchivedConversationsFailureCode(failure)}),
          .button = settingsArchivedConversationsText("common.ok", language)};
}

}  // namespace wayfern
