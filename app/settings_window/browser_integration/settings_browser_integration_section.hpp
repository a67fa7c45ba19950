#pragma once
// The browser integration section's model over the application's one integration handle: what it shows
// (`content()`), its own state (diagnostics shown, a store-page opening running or failed) and its
// actions with their analytics: the diagnostics toggle, the refresh, register and re-register, and
// Install / Update, which open the extension's store page in Google Chrome through the store opening it
// is given (the application's store navigation scheduler) with a 30-second deadline. The refresh on
// each showing and the cancellation of a store opening when the section goes are tied to its presence.
// Main thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

namespace boost::asio {
class cancellation_signal;
}

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/settings_window/browser_integration/settings_browser_integration_content.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class SettingsBrowserIntegrationSection : public std::enable_shared_from_this<SettingsBrowserIntegrationSection> {
 public:
  enum class StoreIntent { install, update };
  // Opens the store page in Google Chrome within the context (through the scheduler, in production).
  using StoreOpening =
      std::function<boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>>(
          ConversationBrowserStoreOpenContext context)>;

  static constexpr auto kStoreOpenDeadline = std::chrono::seconds(30);

  struct Dependencies {
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle;
    boost::asio::any_io_executor mainExecutor;
    StoreOpening openStore;
    foundation::Clock* clock = nullptr;
  };

  explicit SettingsBrowserIntegrationSection(Dependencies dependencies);
  ~SettingsBrowserIntegrationSection();
  SettingsBrowserIntegrationSection(const SettingsBrowserIntegrationSection&) = delete;
  SettingsBrowserIntegrationSection& operator=(const SettingsBrowserIntegrationSection&) = delete;

  SettingsBrowserIntegrationContent content() const;
  bool openingStore() const { return openingStore_; }
  bool storeOpenFailed() const { return storeOpenFailed_; }
  // Called after each change of the handle or of the section's own state.
  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  void toggleDiagnostics();
  void refresh();
  // The registration control's click for `control` (register or re-register its distribution).
  void registrationClicked(const SettingsBrowserRegistrationControl& control);
  void openStore(StoreIntent intent);

  // The section came into view: the handle is refreshed; the returned keeper cancels that refresh and a
  // running store opening when the section goes.
  std::shared_ptr<void> startShown();

 private:
  boost::asio::awaitable<void> runStoreOpening(StoreIntent intent);
  void logStoreOutcome(StoreIntent intent,
                       const std::expected<void, ConversationBrowserConnectionSetupFailure>& result);
  void cancelStoreOpening();
  void changed() { observers_.notify(); }

  const std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  const StoreOpening openStore_;
  foundation::Clock& clock_;
  bool showsDiagnostics_ = false;
  bool openingStore_ = false;
  bool storeOpenFailed_ = false;
  // Cancels the running store opening; that of the last one once it has ended.
  std::shared_ptr<boost::asio::cancellation_signal> storeOpenTask_;
  std::uint64_t handleObservation_ = 0;
  foundation::ObserverList observers_;
};

// "Wayfern.ConversationBrowserConnectionSetupFailure.<case>", a wrapped store-open failure following in
// parentheses as "Wayfern.ConversationBrowserStoreOpenFailure.<case>", with its error number as
// "(code: <n>)".
std::string settingsBrowserStoreFailureRendering(const ConversationBrowserConnectionSetupFailure& failure);

}  // namespace wayfern
