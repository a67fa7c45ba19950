#pragma once
// Information blocks opened on their own: each `present` opens a new ordinary window with a web view of
// its own that loads the conversation page, told through its globals to show that one block. The page
// may ask, through one handler that answers ("wayfernInformationBlockFile"), to open a file the block
// names, with its default application or through the file's menu at the click; every request is checked
// against the window it came from. A window keeps its view and document until it closes. Main thread.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/information_block_preview/conversation_information_block_file_opening.hpp"
#include "app/conversation/information_block_preview/conversation_information_block_preview_script.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

class ConversationInformationBlockPreviewPresenter {
 public:
  static constexpr const char* kFileHandlerName = "wayfernInformationBlockFile";
  static constexpr std::size_t kMaximumFileRequestBytes = 65'536;
  static constexpr int kWindowWidth = 780;
  static constexpr int kWindowHeight = 620;

  // The process's one presenter, made at the first call; later calls ignore their arguments.
  static ConversationInformationBlockPreviewPresenter& shared(
      const std::filesystem::path& resourcesDirectory, std::shared_ptr<ConversationInformationBlockFileOpening> files);

  // `resourcesDirectory`: where the page is; `files`: what opens the files the previews ask for.
  ConversationInformationBlockPreviewPresenter(std::filesystem::path resourcesDirectory,
                                               std::shared_ptr<ConversationInformationBlockFileOpening> files);
  // Closes the windows still open.
  ~ConversationInformationBlockPreviewPresenter();
  ConversationInformationBlockPreviewPresenter(const ConversationInformationBlockPreviewPresenter&) = delete;
  ConversationInformationBlockPreviewPresenter& operator=(const ConversationInformationBlockPreviewPresenter&) = delete;

  // Opens a new window; `languageCode` is the interface language's locale code (English for a code that
  // names none of the languages). False, with nothing shown, when the block cannot be written as JSON.
  bool present(const ConversationInformationBlock& block, const std::string& languageCode);

  // The views of the windows open now, oldest first.
  std::vector<WebKitWebView*> openViews() const;
  // The document generation of an open window's view.
  std::optional<std::string> generationOf(WebKitWebView* view) const;

  // The windows, their views and documents; held weakly by the views' and windows' handlers.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
