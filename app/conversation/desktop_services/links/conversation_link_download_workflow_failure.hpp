#pragma once
// Why downloading a link and showing it in the file manager failed: the download (nothing stored), or
// the showing (the file stays where it was stored).
#include <filesystem>
#include <optional>

#include "app/conversation/attachment_values/conversation_finder_reveal_failure.hpp"
#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationLinkDownloadWorkflowFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    download,  // carries `downloadFailure`
    finder     // carries `fileURL` and `finderFailure`
  );
  Case kind = Case::download;
  std::optional<ConversationLinkDownloadFailure> downloadFailure;
  std::optional<std::filesystem::path> fileURL;
  std::optional<ConversationFinderRevealFailure> finderFailure;
  friend bool operator==(const ConversationLinkDownloadWorkflowFailure&,
                         const ConversationLinkDownloadWorkflowFailure&) = default;
};

}  // namespace wayfern
