#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"

#include <gio/gdesktopappinfo.h>

#include <boost/asio/this_coro.hpp>

#include <memory>

#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"
#include "app/conversation/desktop_services/store_page/chrome_program_identity.hpp"
#include "app/conversation/desktop_services/store_page/exact_source_chrome_route.hpp"
#include "app/conversation/desktop_services/store_page/store_open_gate.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using StoreOpenFailure = ConversationBrowserStoreOpenFailure;

SetupFailure storeOpen(StoreOpenFailure failure) { return storeOpenSetupFailure(failure); }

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
    : clock_(clock), options_(std::move(options)) {
  if (options_.blocking == nullptr) foundation::contractViolation("the store opener needs a blocking executor");
}

std::string MacOSConversationBrowserStoreOpener::storePageURL() const {
  return "https://" + options_.storeHost + "/detail/corvane-zurirevi/" + options_.extensionStoreIdentifier +
         "?hl=en&utm_source=ext_sidebar";
}

std::optional<ExactSourceChromeRoute> MacOSConversationBrowserStoreOpener::exactRoute() const {
  auto desktop = options_.desktop ? options_.desktop() : nullptr;
  if (!desktop) return std::nullopt;
  return ExactSourceChromeRoute{&clock_, std::move(desktop), options_.chromeIdentities, storePageURL()};
}

boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>>
MacOSConversationBrowserStoreOpener::open(ConversationBrowserStoreOpenTarget target,
                                          ConversationBrowserStoreOpenContext context) {
  if (const auto* exact = std::get_if<ConversationBrowserStoreOpenTarget::ExactSourceChrome>(&target.value)) {
    auto route = exactRoute();
    if (!route) co_return std::unexpected(storeOpen({StoreOpenFailure::Case::accessibilityUnavailable, {}}));
    co_return co_await openInExactSourceChrome(std::move(*route), exact->source, std::move(context));
  }
  auto chrome = findChromeProgram(options_.chromeDesktopID);
  if (!chrome) co_return std::unexpected(storeOpen(chrome.error()));
  if (auto failure = co_await passStoreOpenGate(clock_, context)) co_return std::unexpected(*failure);
  if (const auto refused = co_await launchWithPage(*chrome, storePageURL())) {
    co_return std::unexpected(storeOpen({StoreOpenFailure::Case::storeOpenRejected, std::nullopt}));
  }
  co_return std::expected<void, ConversationBrowserConnectionSetupFailure>{};
}

boost::asio::awaitable<BrowserChromeInstallationEvidence> MacOSConversationBrowserStoreOpener::resolveOpenTarget(
    ConversationBrowserStoreOpenTarget target) {
  if (const auto* exact = std::get_if<ConversationBrowserStoreOpenTarget::ExactSourceChrome>(&target.value)) {
    auto route = exactRoute();
    if (!route) {
      co_return BrowserChromeInstallationEvidence{
          "unknown", "", "", StoreOpenFailure{StoreOpenFailure::Case::accessibilityUnavailable, {}}.code(),
          std::nullopt};
    }
    // The route's desktop calls wait on other applications, each up to its time-out.
    auto resolving = options_.blocking->run(
        [route = std::move(*route), source = exact->source] { return resolveExactSourceChrome(route, source); });
    co_return co_await std::move(resolving);
  }
  // The store page opens in Google Chrome's own profile, which records the extension's state.
  auto inspecting = options_.blocking->run([] { return inspectApplicationChromeInstallation(); });
  co_return co_await std::move(inspecting);
}

}  // namespace wayfern
