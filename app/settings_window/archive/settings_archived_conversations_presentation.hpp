#pragma once
// What the archived conversations page shows for the state of its history model: the overlay over the
// list card, one row per archived thread, the footer under the last row and the restore failure alert.
// Plain functions of the model's state, so the page's widgets only draw what they are given.
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// Over the list card: a labelled progress indicator while nothing is loaded yet, the empty text, or the
// load failure view with its retry button. Rows already loaded always stay visible without an overlay.
enum class SettingsArchivedConversationsOverlay { none, loading, empty, failed };

SettingsArchivedConversationsOverlay settingsArchivedConversationsOverlay(const HomeThreadCollectionState& state,
                                                                          bool listEmpty);

// Under the last row while another page remains: its progress indicator while it loads, else its button.
enum class SettingsArchivedConversationsFooter { none, loadingMore, loadMoreButton };

SettingsArchivedConversationsFooter settingsArchivedConversationsFooter(bool hasMore, bool isLoadingMore);

struct SettingsArchivedConversationRow {
  ConversationHistorySummary summary;  // what a restore of the row is asked with
  std::optional<ConversationHistoryApplicationIdentifier> application;  // the icon's, when identified
  std::string title;
  bool isRestoring = false;   // a small progress indicator in place of the restore button
  bool hasSeparator = false;  // every row but the last

  friend bool operator==(const SettingsArchivedConversationRow&, const SettingsArchivedConversationRow&) = default;
};

std::vector<SettingsArchivedConversationRow> settingsArchivedConversationRows(const HomeViewModel& model,
                                                                              WayfernLanguage language);

struct SettingsArchivedConversationsAlert {
  std::string title;
  std::string message;
  std::string button;

  friend bool operator==(const SettingsArchivedConversationsAlert&, const SettingsArchivedConversationsAlert&) = default;
};

// The code the alert and its dismissal event carry: the failure's, or "unknown" without one.
std::string settingsArchivedConversationsFailureCode(const std::optional<HomeThreadManagementFailure>& failure);

// The restore failure alert, its message filled with that code.
SettingsArchivedConversationsAlert settingsArchivedConversationsAlert(
    const std::optional<HomeThreadManagementFailure>& failure, WayfernLanguage language);

}  // namespace wayfern
