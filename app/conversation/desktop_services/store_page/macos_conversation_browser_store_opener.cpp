#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"

#include <gio/gdesktopappinfo.h>

#include <boost/asio/this_coro.hpp>

#include <memory>

#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"
#include "app/conversation/desktop_services/store_page/chrome_program_identity.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using StoreOpenFailure = ConversationBrowserStoreOpenFailure;

SetupFailure setupFailure(SetupFailure::Case kind) { return {kind, std::nullopt, std::nullopt}; }
SetupFailure storeOpen(StoreOpenFailure failure) { return {SetupFailure::Case::storeOpen, std::nullopt, failure}; }

// Cancelled, past the deadline, or no longer wanted: checked again after the liveness check's wait.
boost::asio::awaitable<std::optional<SetupFailure>> passGate(foundation::Clock& clock,
                                                             const ConversationBrowserStoreOpenContext& context) {
  const auto deadlineOrCancellation = [&]() -> boost::asio::awaitable<std::optional<SetupFailure>> {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_return setupFailure(SetupFailure::Case::cancelled);
    }
    if (clock.continuousNow() >= context.deadline) co_return setupFailure(SetupFailure::Case::deadlineExceeded);
    co_return std::nullopt;
  };
  if (auto failure = co_await deadlineOrCancellation()) co_return failure;
  if (context.livenessCheck) {
    if (auto failure = co_await context.livenessCheck()) co_return failure;
  }
  co_return co_await deadlineOrCancellation();
}

// Starts Chrome's program with the page; an error text when the desktop refused.
boost::asio::awaitable<std::optional<std::string>> launchWithPage(const ChromeProgram& chrome, const std::string& url) {
  GDesktopAppInfo* application = g_desktop_app_info_new(chrome.desktopID.c_str());
  if (application == nullptr) co_return std::string("the desktop entry is gone");
  auto ended = std::make_shared<foundation::OneShot<std::optional<std::string>>>();
  GList* uris = g_list_append(nullptr, const_cast<char*>(url.c_str()));
  g_app_info_launch_uris_async(
      G_APP_INFO(application), uris, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<foundation::OneShot<std::optional<std::string>>>> held(
            static_cast<std::shared_ptr<foundation::OneShot<std::optional<std::string>>>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error)) {
          (*held)->resume(std::nullopt);
          return;
        }
        (*held)->resume(std::string(error != nullptr ? error->message : "the launch failed"));
        if (error != nullptr) g_error_free(error);
      },
      new std::shared_ptr<foundation::OneShot<std::optional<std::string>>>(ended));
  g_list_free(uris);
  g_object_unref(application);
  co_return co_await ended->wait();
}

}  // namespace

MacOSConversationBrowserStoreOpener::MacOSConversationBrowserStoreOpener(foundation::Clock& clock, Options options)
    : clock_(clock), options_(std::move(options)) {}

std::string MacOSConversationBrowserStoreOpener::storePageURL() const {
  return "https://" + options_.storeHost + "/detail/corvane-zurirevi/" + options_.extensionStoreIdentifier +
         "?hl=en&utm_source=ext_sidebar";
}

boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>>
MacOSConversationBrowserStoreOpener::open(ConversationBrowserStoreOpenTarget target,
                                          ConversationBrowserStoreOpenContext context) {
  const std::string url = storePageURL();
  auto chrome = findChromeProgram(options_.chromeDesktopID);
  if (!chrome) co_return std::unexpected(storeOpen(chrome.error()));
  const auto* exact = std::get_if<ConversationBrowserStoreOpenTarget::ExactSourceChrome>(&target.value);
  if (exact != nullptr) {
    if (auto verified = verifyChromeProcess(*chrome, exact->source.processID); !verified) {
      co_return std::unexpected(storeOpen(verified.error()));
    }
  }
  if (auto failure = co_await passGate(clock_, context)) co_return std::unexpected(*failure);
  if (const auto refused = co_await launchWithPage(*chrome, url)) {
    co_return std::unexpected(storeOpen({StoreOpenFailure::Case::storeOpenRejected, std::nullopt}));
  }
  // Chrome took the page, but which window shows it cannot be read back here.
  if (exact != nullptr) co_return std::unexpected(storeOpen({StoreOpenFailure::Case::storeOpenOutcomeUnknown, 0}));
  co_return std::expected<void, ConversationBrowserConnectionSetupFailure>{};
}

BrowserChromeInstallationEvidence MacOSConversationBrowserStoreOpener::resolveOpenTarget(
    const ConversationBrowserStoreOpenTarget& target) {
  // The store page opens in Google Chrome's own profile, which records the extension's state.
  if (std::holds_alternative<ConversationBrowserStoreOpenTarget::GoogleChrome>(target.value)) {
    return inspectApplicationChromeInstallation();
  }
  // A source window's profile is not read here: its state stays unknown.
  BrowserChromeInstallationEvidence unknown{"unknown", "", "", "chromeProfileNotInspected", std::nullopt};
  auto chrome = findChromeProgram(options_.chromeDesktopID);
  if (!chrome) {
    unknown.reason = chrome.error().code();
    return unknown;
  }
  if (const auto* exact = std::get_if<ConversationBrowserStoreOpenTarget::ExactSourceChrome>(&target.value)) {
    if (auto verified = verifyChromeProcess(*chrome, exact->source.processID); !verified) {
      unknown.reason = verified.error().code();
    }
  }
  return unknown;
}

}  // namespace wayfern
