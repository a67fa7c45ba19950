#pragma once
// The conversation web items of the application's windows, each put together so that its page can hold
// a conversation: the item, its joint with the bridge over the composed runtime, and its assembly (the
// commands, the first message of a new conversation, the turns, the git changes of a turn). They share
// the composition's clock, settings and account, and the bus's own provenance and model-service stores.
//
// The composition keeps every item it made until that item is retired, so that the application can
// retire the ones still open before the runtime stops. Items are made, retired and told of their thread
// on the GLib main context.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shell/composition/conversation_attachment_composition.hpp"
#include "app/shell/composition/conversation_account_commands.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/user_defaults.hpp"

namespace platform {
class ApplicationLocations;
}

namespace wayfern {

class ConversationWebItem;
class ConversationExternalURLOpening;
class ConversationDesktopServices;
class ConversationLinkDownloading;
class ConversationAccountBridgeItem;
class WayfernSettingsPresentationModel;
class MacOSResponseFeedback;
class ConversationBrowserConnectionSetupPerforming;
class ConversationBrowserConnectionSetupRunner;

// One item as its window holds it: the window keeps the whole as long as it shows the item.
struct ComposedConversationItem {
  std::shared_ptr<ConversationWebItem> item;
  std::shared_ptr<ConversationWebItemBridge> bridge;
  std::shared_ptr<ConversationWebItemAssembly> assembly;
  std::shared_ptr<ConversationAccountBridgeItem> accountBridge;  // the account bridge's view of the item
  ConversationAccountCommands accountCommands;
  // Opens an empty bug-report form on the item's page; none without a feedback client.
  std::function<void()> presentBugReport;
  // Runs the page's browser setup commands, which hold it weakly; none without a setup coordinator.
  std::shared_ptr<ConversationBrowserConnectionSetupRunner> browserSetup = nullptr;
};

class ConversationItemComposition {
 public:
  // The application's own folder of the agent workspaces root, where new conversations get their workspace.
  static constexpr const char* kWorkspaceApplicationFolder = "ai.corvane.talvo";

  struct Inputs {
    AgentRuntimeService runtime;
    WayfernSettingsAccess settings;
    CorvaneAccountAccess accounts;
    // The account's environment and pricing address; none: the pricing page is never opened.
    std::optional<CorvaneAccountWebConfiguration> accountWeb = std::nullopt;
    // The VodiDUD connection; none (the application composes none yet): the page's model-service command is refused.
    std::shared_ptr<VodiDUDModelServiceActor> vodidudModelService = nullptr;
    const platform::ApplicationLocations* locations = nullptr;  // outlives the composition; required
    foundation::Clock* clock = nullptr;                         // required
    foundation::BlockingExecutor* blocking = nullptr;           // payload encoding and workspace making; required
    // The application's user defaults, where product telemetry keeps its records; none: kept in memory.
    std::shared_ptr<platform::UserDefaults> userDefaults = nullptr;
    // Names each new conversation's workspace folder (a random identifier unless a test gives a known one).
    std::function<AgentWorkspaceID()> newWorkspaceID = [] { return AgentWorkspaceID{foundation::Uuid::random()}; };
    // The agent runtime's home, where pasted texts are kept; none: they cannot be kept.
    std::optional<std::filesystem::path> runtimeHome = std::nullopt;
    // What the pages are told of the models; by default none was composed for these items.
    CorvaneModelCatalogAccess corvaneModelCatalog{CorvaneModelCatalogCompositionFailure::resourceRootUnavailable};
    // The interface language the pages follow, on its executor; none: each keeps the one it loaded with.
    struct FollowedLanguage {
      std::shared_ptr<WayfernSettingsPresentationModel> settings = nullptr;
      boost::asio::any_io_executor executor = {};
    };
    FollowedLanguage language = {};
    // The application's transfer thread, which the items' link downloads share with its other HTTP
    // clients; none: the downloads make one of their own.
    std::shared_ptr<platform::http::HttpTransferThread> httpTransfers = nullptr;
  };

  struct ItemRequest {
    std::filesystem::path resourcesDirectory;
    std::optional<std::string> threadID;  // none: a new conversation, whose first message makes its thread
    std::function<WayfernLanguage()> effectiveLanguage;
    std::shared_ptr<ConversationExternalURLOpening> externalURLOpener;
    std::function<void(const ThreadID&)> threadAdopted;  // a new conversation's thread exists
    // The item's attachment picker; none: one of the home window's kind.
    std::shared_ptr<ConversationAttachmentPicking> attachmentPicker = nullptr;
    // The window shows a new conversation in place of this one; none: the page cannot ask for one.
    std::function<ConversationNewTaskRequestOutcome()> requestNewConversation = nullptr;
    // A new conversation's workspace when it continues in an existing one; none: a folder of its own.
    std::optional<std::filesystem::path> workspaceURL = std::nullopt;
    // A new conversation whose first message is coordinated elsewhere (a companion's binds its thread to
    // the target window), with the workspace that coordinator makes, in place of one of our own folder.
    struct GivenFirstMessage {
      std::shared_ptr<ConversationFirstMessageCoordinator> coordinator;
      std::shared_ptr<ConversationWorkspacePreparation> workspace;
    };
    GivenFirstMessage givenFirstMessage = {};
    // Who submits the item's messages: a companion panel, or none for the application's own windows.
    AgentSubmissionSourceSnapshot submissionSource = AgentSubmissionSourceSnapshot::none();
    // Told how the resume of the item's thread went, for an owner that waits for it; none: nobody.
    std::shared_ptr<ConversationThreadResumeMonitor> threadResumeMonitor = nullptr;
  };

  // `ratings`: the feedback client the pages' ratings go through; none: a rating is answered as failed.
  // `browserSetup`: the browser setup every item's page runs through; none: its setup command is unsupported.
  explicit ConversationItemComposition(Inputs inputs, std::shared_ptr<MacOSResponseFeedback> ratings = nullptr,
                                       std::shared_ptr<ConversationBrowserConnectionSetupPerforming> browserSetup = nullptr);

  std::shared_ptr<ComposedConversationItem> make(ItemRequest request);
  // The item goes (another thread chosen, its window closed): its assembly gives back what it holds on
  // the bus, in a task that keeps the item until it ends. An item retired already is left alone.
  void retire(const std::shared_ptr<ComposedConversationItem>& item);
  // Every item not retired yet, before the runtime stops, on the main context; `retired` is called there
  // once they all are, however it ended. Later retirements of them do nothing.
  void retireAll(std::function<void()> retired);

  std::size_t openItemCount() const { return items_.size(); }
  // What works less well than it should (no workspaces root, telemetry records kept in memory), or none.
  std::optional<std::string> degradedReason() const { return degradedReason_; }

 private:
  std::filesystem::path gitTemporaryRoot() const;
  boost::asio::awaitable<void> retireOpenItems();

  Inputs inputs_;
  // Where new conversations get their workspace; none when it cannot be located.
  std::optional<std::filesystem::path> workspacesRoot_;
  // Product telemetry's records of the pages, in the user's configuration.
  std::shared_ptr<platform::UserDefaults> telemetryRecords_;
  std::optional<std::string> degradedReason_;
  // The pickers, the authorisation of what pages may show and the browser-upload records of the items.
  std::unique_ptr<ConversationAttachmentComposition> attachments_;
  std::vector<std::shared_ptr<ComposedConversationItem>> items_;
  // The file manager and applications the pages' file commands reach, shared by every item.
  std::shared_ptr<ConversationDesktopServices> desktopServices_;
  // The items' one link downloader, over the application's transfer thread; none without one.
  std::shared_ptr<ConversationLinkDownloading> linkDownloader_;
  std::shared_ptr<MacOSResponseFeedback> ratings_;
  std::shared_ptr<ConversationBrowserConnectionSetupPerforming> browserSetup_;
};

}  // namespace wayfern
