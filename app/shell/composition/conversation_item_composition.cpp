#include "app/shell/composition/conversation_item_composition.hpp"

#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <gdk/gdk.h>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"
#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"
#include "app/conversation/commands/feedback/conversation_response_feedback_command.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_bug_report_page.hpp"
#include "app/conversation/conversation_item/conversation_browser_connection_setup_command.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_sharing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_telemetry_attribution.hpp"
#include "app/conversation/account_bridge/model_service/conversation_account_page_observations.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"
#include "app/conversation/information_block_preview/conversation_information_block_preview_presenter.hpp"
#include "app/conversation/information_block_preview/conversation_information_block_file_menu.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_preparation.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/account_bridge/sign_in/conversation_corvane_sign_in.hpp"
#include "app/shell/composition/conversation_account_commands.hpp"
#include "app/shell/composition/conversation_desktop_services.hpp"
#include "app/shell/composition/conversation_account_bridge_composition.hpp"
#include "app/shell/composition/conversation_history_composition.hpp"
#include "app/shell/composition/conversation_item_attachment_commands.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "platform/application_locations.hpp"
#include "platform/in_memory_user_defaults.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

namespace {

// Submissions record where they came from in the bus's store; without a bus nothing is submitted.
constexpr std::size_t kProvenanceRecordsWithoutRuntime = 1;

// The downloads a web item starts from its link menu, on the main thread.
void startLinkDownloadTask(boost::asio::awaitable<void> task) {
  foundation::spawnTask(GLibMainContextExecutor{}, std::move(task), "conversation link download");
}

// The reads of what is dropped on a web item's views, on the main thread.
void startDropReadTask(boost::asio::awaitable<void> task) {
  foundation::spawnTask(GLibMainContextExecutor{}, std::move(task), "conversation view drop");
}

// The previews' file menu, as the pages' own: titles of the preview's language, Reveal through the
// session's file manager (while the services last).
std::shared_ptr<ConversationInformationBlockFileMenu> previewFileMenu(std::weak_ptr<ConversationDesktopServices> services) {
  return std::make_shared<ConversationInformationBlockFileMenu>(ConversationInformationBlockFileMenu::Services{
      [](WayfernLanguage language) { return localizedFileMenuTitles(language); },
      [services](std::filesystem::path file) -> boost::asio::awaitable<bool> {
        const auto held = services.lock();
        if (!held) co_return false;
        co_return co_await held->showInFileManager(std::move(file));
      }});
}

// The attributes recorded for a turn, read as the bus stamps a turn of a command result with them.
std::map<std::string, std::string> recordedTurnTelemetry(const AgentRuntimeBusTurnTelemetryAttribution& bus,
                                                         const std::string& turnID) {
  const auto stamped = bus.attachTurnTelemetryAttribution(
      foundation::JsonObject{{"id", turnID}, {"items", foundation::JsonArray{}}, {"status", "completed"}});
  std::map<std::string, std::string> attributes;
  const foundation::Json* recorded = stamped.find("corvaneTalvoTelemetry");
  if (recorded == nullptr || recorded->ifObject() == nullptr) return attributes;
  for (const auto& [name, value] : *recorded->ifObject()) {
    if (const std::string* text = value.ifString()) attributes.emplace(name, *text);
  }
  return attributes;
}

// The companion's report button: an empty form for the conversation; a failure is recorded by the presentation.
boost::asio::awaitable<void> presentEmptyBugReport(std::weak_ptr<ConversationBugReports> weakReports) {
  const auto reports = weakReports.lock();
  if (reports) (void)co_await reports->presentBugReport(std::nullopt, std::nullopt);
}

boost::asio::awaitable<void> retireItem(std::shared_ptr<ComposedConversationItem> item) {
  co_await item->assembly->retire();
}

// What a thread's adoption sends the page besides: the model-service state of the conversation, now fixed
// to its thread's service. Filled in once the item's commands exist.
struct AdoptedThreadFollowUp {
  std::weak_ptr<ConversationModelServiceBridge> modelService;
  std::weak_ptr<ConversationCommandItem> item;
};

boost::asio::awaitable<void> deliverModelServiceStateOnAdoption(std::shared_ptr<const AdoptedThreadFollowUp> followUp) {
  const auto modelService = followUp->modelService.lock();
  const auto item = followUp->item.lock();
  if (modelService && item) co_await modelService->deliverModelServiceState(*item);
}

}  // namespace

ConversationItemComposition::ConversationItemComposition(
    Inputs inputs, std::shared_ptr<MacOSResponseFeedback> ratings,
    std::shared_ptr<ConversationBrowserConnectionSetupPerforming> browserSetup)
    : inputs_(std::move(inputs)), ratings_(std::move(ratings)), browserSetup_(std::move(browserSetup)) {
  if (!inputs_.locations || !inputs_.clock || !inputs_.blocking || !inputs_.newWorkspaceID) {
    foundation::contractViolation("conversation items need the locations, a clock, a blocking executor and a workspace namer");
  }
  std::string degraded;
  const auto note = [&degraded](const std::string& reason) { degraded += (degraded.empty() ? "" : "; ") + reason; };
  if (auto root = agentWorkspacesRoot(*inputs_.locations)) {
    workspacesRoot_ = std::move(*root);
  } else {
    note("new conversations have no workspace: " + root.error().describe());
  }
  if (inputs_.userDefaults) {
    telemetryRecords_ = inputs_.userDefaults;
  } else {
    telemetryRecords_ = std::make_shared<platform::InMemoryUserDefaults>();
    note("telemetry records kept in memory only: the user defaults cannot be opened");
  }
  if (!degraded.empty()) degradedReason_ = std::move(degraded);
  desktopServices_ = std::make_shared<ConversationDesktopServices>(*inputs_.clock, *inputs_.blocking);
  attachments_ = std::make_unique<ConversationAttachmentComposition>(*inputs_.locations, *inputs_.clock);
  if (inputs_.httpTransfers) {
    linkDownloader_ = std::make_shared<MacOSConversationLinkDownloader>(*inputs_.clock, std::nullopt, std::nullopt,
                                                                        inputs_.httpTransfers);
  }
}

std::filesystem::path ConversationItemComposition::gitTemporaryRoot() const {
  auto root = inputs_.locations->privateTemporaryRoot();
  if (root) return std::move(*root);
  platform::SystemLog::process().write("the git changes of a turn have no private temporary folder: " +
                                       root.error().describe());
  // No folder can be made below a device: the git changes then answer that they have no work folder.
  return "/dev/null";
}

std::shared_ptr<ComposedConversationItem> ConversationItemComposition::make(ItemRequest request) {
  const bool isNew = !request.threadID.has_value();
  const auto effectiveLanguage = request.effectiveLanguage;
  const auto externalURLOpener = request.externalURLOpener;
  const std::filesystem::path resources = request.resourcesDirectory;
  const auto givenWorkspace = isNew ? request.workspaceURL : std::nullopt;
  auto item = ConversationWebItem::make({std::move(request.resourcesDirectory), std::move(request.threadID), givenWorkspace,
                                         std::move(request.effectiveLanguage), std::move(request.externalURLOpener),
                                         nullptr, nullptr, linkDownloader_, desktopServices_->revealing(), &startLinkDownloadTask,
                                         inputs_.clock});
  auto bridge = ConversationWebItemBridge::attach(
      {item, inputs_.runtime, inputs_.clock, inputs_.blocking, telemetryRecords_.get(), {}});
  bridge->setInformationBlockPreviewPresenter([resources, effectiveLanguage, services = std::weak_ptr(desktopServices_)](
                                                  ConversationInformationBlockPreview preview) {
    const WayfernLanguage current = effectiveLanguage ? effectiveLanguage() : WayfernLanguage::english;
    ConversationInformationBlockPreviewPresenter::shared(resources, previewFileMenu(services))
        .present({std::move(preview.title), std::move(preview.markdown), std::move(preview.imageDataURLs)},
                 std::string(localeIdentifier(current)));
  });

  const auto bus = inputs_.runtime.bus();
  const auto shares = busInterfaceOf<AgentRuntimeBusConversationSharing>(bus);
  std::shared_ptr<ConversationWorkspacePreparation> workspace;
  if (givenWorkspace) {
    workspace = ConversationWorkspacePreparation::ready(bridge->mainExecutor(), *givenWorkspace);
  } else if (isNew && request.givenFirstMessage.workspace) {
    workspace = std::move(request.givenFirstMessage.workspace);
  } else if (isNew && workspacesRoot_) {
    workspace = ConversationWorkspacePreparation::pending(
        bridge->mainExecutor(),
        {std::make_shared<const AgentWorkspaceProvisioner>(*workspacesRoot_), kWorkspaceApplicationFolder,
         inputs_.newWorkspaceID()},
        *inputs_.blocking);
  }
  const auto followUp = std::make_shared<AdoptedThreadFollowUp>();
  auto assembly = ConversationWebItemAssembly::assemble(
      {.bridge = bridge,
       .settings = inputs_.settings,
       .submissionProvenance = shares ? shares->conversationShares().submissionProvenanceStore
                                      : std::make_shared<AgentSubmissionProvenanceStore>(kProvenanceRecordsWithoutRuntime),
       .accountGate = [accounts = inputs_.accounts] { return corvaneAuthenticationAccepted(accounts); },
       .clock = inputs_.clock,
       .blocking = inputs_.blocking,
       .workspacePreparation = std::move(workspace),
       .modelServices = shares ? shares->conversationShares().conversationModelServices : nullptr,
       .privateTemporaryRoot = gitTemporaryRoot(),
       .threadAdopted = [adopted = std::move(request.threadAdopted), followUp,
                         main = bridge->mainExecutor()](const ThreadID& threadID) {
         if (adopted) adopted(threadID);
         foundation::spawnTask(main, deliverModelServiceStateOnAdoption(followUp), "model-service state delivery");
       },
       .firstMessageCoordinator = std::move(request.givenFirstMessage.coordinator),
       .submissionSource = std::move(request.submissionSource),
       .threadResumeMonitor = std::move(request.threadResumeMonitor)});
  desktopServices_->installCommands(*assembly, item, effectiveLanguage, externalURLOpener);
  attachments_->install(*assembly, std::move(request.attachmentPicker));
  installConversationItemAttachmentCommands({.assembly = assembly,
                                              .item = item,
                                              .display = gdk_display_get_default(),
                                              .runtimeHome = inputs_.runtimeHome,
                                              .clock = inputs_.clock,
                                              .blocking = inputs_.blocking,
                                              .startMainTask = &startDropReadTask});
  auto accountCommands = installConversationAccountCommands(
      *assembly, item,
      {inputs_.accounts, inputs_.accountWeb, effectiveLanguage, externalURLOpener, inputs_.vodidudModelService,
       std::move(request.requestNewConversation),
       // The runtime's turns raise the prompts: without a runtime no page shows or answers one.
       shares ? shares->conversationShares().screenCapturePrompts : nullptr, inputs_.clock});
  *followUp = {accountCommands.modelService, assembly->commandItem()};
  std::function<void()> presentBugReport;
  if (ratings_) {
    const auto languageCode = [effectiveLanguage] {
      return std::string(localeIdentifier(effectiveLanguage ? effectiveLanguage() : WayfernLanguage::english));
    };
    auto bugReports = std::make_shared<ConversationBugReports>(
        conversationWebItemBugReportPage(item),
        ConversationBugReportServices{
            .feedback = ratings_,
            .accounts = inputs_.accounts,
            .languageCode = languageCode,
            .signInFailureEvidence = [signIn = std::weak_ptr(accountCommands.signIn)]() -> std::optional<std::string> {
              const auto held = signIn.lock();
              return held ? held->signInFailureEvidence() : std::nullopt;
            }});
    presentBugReport = [reports = std::weak_ptr(bugReports), main = bridge->mainExecutor()] {
      foundation::spawnTask(main, presentEmptyBugReport(reports), "bug report presentation");
    };
    assembly->installCommandHandler(
        ConversationBridgeCommandKind::responseFeedback,
        responseFeedbackCommandHandler(
            assembly->commandItem(),
            {.feedback = ratings_,
             .accounts = inputs_.accounts,
             .languageCode = languageCode,
             .turnTelemetry = [bus = std::weak_ptr(busInterfaceOf<AgentRuntimeBusTurnTelemetryAttribution>(bus))](
                                  const std::string& turnID) {
               const auto held = bus.lock();
               return held ? recordedTurnTelemetry(*held, turnID) : std::map<std::string, std::string>{};
             },
             .bugReports = std::move(bugReports)}));
  }
  auto accountBridge = composeAccountBridge(
      bridge, *assembly,
      {inputs_.corvaneModelCatalog, inputs_.accounts, inputs_.settings, inputs_.language.settings,
       inputs_.language.executor},
      // The composer's hint flags live in the same user defaults.
      {inputs_.settings, inputs_.accounts, telemetryRecords_, inputs_.blocking},
      [&accountCommands, commandItem = std::weak_ptr<ConversationCommandItem>(assembly->commandItem())](
          std::shared_ptr<ConversationPageObservations> observations) -> std::shared_ptr<ConversationPageObservations> {
        return std::make_shared<ConversationAccountPageObservations>(
            std::move(observations), accountCommands.modelService, accountCommands.screenCapturePrompts, commandItem);
      });
  std::shared_ptr<ConversationBrowserConnectionSetupRunner> browserSetup;
  if (browserSetup_) {
    browserSetup = std::make_shared<ConversationBrowserConnectionSetupRunner>(browserSetup_, *inputs_.clock);
    installBrowserConnectionSetupCommand(*assembly, browserSetup);
  }
  auto composed = std::make_shared<ComposedConversationItem>(ComposedConversationItem{
      std::move(item), std::move(bridge), std::move(assembly), std::move(accountBridge), std::move(accountCommands),
      std::move(presentBugReport), std::move(browserSetup)});
  items_.push_back(composed);
  return composed;
}

void ConversationItemComposition::retire(const std::shared_ptr<ComposedConversationItem>& item) {
  if (std::erase(items_, item) == 0) return;
  foundation::spawnTask(item->bridge->mainExecutor(), retireItem(item), "conversation item retirement");
}

void ConversationItemComposition::retireAll(std::function<void()> retired) {
  boost::asio::co_spawn(GLibMainContextExecutor{}, retireOpenItems(),
                        [retired = std::move(retired)](std::exception_ptr error) {
                          foundation::reportEscapedException("conversation items retirement", error);
                          retired();
                        });
}

boost::asio::awaitable<void> ConversationItemComposition::retireOpenItems() {
  auto items = std::exchange(items_, {});
  for (auto& item : items) co_await item->assembly->retire();
}

}  // namespace wayfern
