#pragma once
// MacOSBrowserTurnSourceService: the application's side of the turn-source socket, through which a
// browser program started by the agent runtime asks which Chrome window and companion the user's turn
// came from. One service per launch of the owned browser: the agent runtime's process supervisor
// creates it, parks per companion activation a prepared answer in it (the preparations), starts it in a
// private directory, hands the endpoint to the browser program provider and stops it when the owned
// browser shuts down. Shared by its owner, its listener thread and the resolution tasks it starts.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "app/browser_integration/turn_source/browser_turn_source_preparations.hpp"
#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"
#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class ChromeWindowMapping;
class ExecutableIdentityCheck;

struct MacOSBrowserTurnSourceServiceConfiguration {
  // Which companion submitted a turn, given the thread and turn id texts a browser program sent.
  using Resolver =
      std::function<boost::asio::awaitable<BrowserTurnSourceResolution>(std::string threadID, std::string turnID)>;

  Resolver resolver;
  // The reader of retained accessibility window metadata; none when the runtime configuration gives none.
  std::optional<MacOSRetainedAXWindowMetadataReader> retainedWindowMetadataReader;
  // The runtime generation of the owned browser launch.
  foundation::Uuid generation;
  // Judges the executable of each client against the signed manifest of our executables.
  std::shared_ptr<const ExecutableIdentityCheck> codeIdentity;
  // Runs the resolver and the resolution tasks the listener thread waits for; never the listener itself.
  boost::asio::any_io_executor taskExecutor;
  // Maps a companion's source window to its Chrome window, on `blocking`.
  std::shared_ptr<const ChromeWindowMapping> chromeWindowMapping;
  std::shared_ptr<foundation::BlockingExecutor> blocking;
};

class MacOSBrowserTurnSourceService : public std::enable_shared_from_this<MacOSBrowserTurnSourceService> {
 public:
  using Endpoint = BrowserTurnSourceEndpoint;
  using Source = BrowserTurnSource;
  using Resolution = BrowserTurnSourceResolution;
  using Failure = BrowserTurnSourceFailure;
  using Preparation = BrowserTurnSourcePreparation;

  explicit MacOSBrowserTurnSourceService(MacOSBrowserTurnSourceServiceConfiguration configuration);
  // Stops the listener.
  ~MacOSBrowserTurnSourceService();
  MacOSBrowserTurnSourceService(const MacOSBrowserTurnSourceService&) = delete;
  MacOSBrowserTurnSourceService& operator=(const MacOSBrowserTurnSourceService&) = delete;

  // --- lifecycle (turn_source_listener.cpp) ---
  // Opens `BrowserTurnSource.XXXXXX/source.sock` in `parent` (owned by this user, mode exactly 0700) and
  // serves one connection at a time on a thread of its own. Nothing this call made remains on failure.
  std::expected<Endpoint, Failure> start(const std::filesystem::path& parent);
  // Drops every preparation, wakes the listener and waits for it to end and remove the socket and its
  // directory. Blocks: never call it on a strand or the main context.
  void stop();

  // --- one connection (turn_source_exchange.cpp) ---
  // The whole exchange on an accepted connection: socket settings, peer check, hello, ready, resolve,
  // resolution. Never closes the descriptor and never sends an error message.
  std::expected<void, Failure> serveConnection(int socket, const Endpoint& endpoint);
  // The resolver's answer within 3.0 seconds, else "contextResolverTimedOut". Blocks.
  Resolution resolveContext(std::string threadID, std::string turnID);

  // --- preparations (browser_turn_source_preparations.hpp) ---
  std::optional<foundation::Uuid> beginPreparation(const Source& source) { return preparations_.beginPreparation(source); }
  void completePreparation(const Source& source, const foundation::Uuid& nonce, std::string payload) {
    preparations_.completePreparation(source, nonce, std::move(payload));
  }
  void discardPreparation(const Source& source, const foundation::Uuid& nonce) {
    preparations_.discardPreparation(source, nonce);
  }
  void discardPreparations(std::string_view activationID) { preparations_.discardPreparations(activationID); }
  std::optional<Preparation> pendingPreparation(const Source& source) const {
    return preparations_.pendingPreparation(source);
  }

  // --- companion source preparation (companion_source_preparation.cpp) ---
  // Checks that a "ready" preflight answer concerns this companion's window in this runtime generation
  // and that its accessibility observation is still retained, then stores the answer, or a diagnosis in
  // its place, as the preparation's result and returns it. Runs on the caller's executor; never fails.
  boost::asio::awaitable<foundation::Json> prepareCompanionSource(Source source, foundation::Uuid nonce,
                                                                  foundation::Json preflightAnswer);

  // --- source context (source_window_resolution.cpp) ---
  // The source context of a companion turn as sorted-key JSON text: the source's identity, the evidence
  // that ties it to a Chrome window (from the live mapping, or from the prepared window while its
  // observation is retained) and the state of the companion's connection preparation. Runs on the
  // caller's executor; the mapping runs on the blocking executor and ends early once `stop` is requested.
  // Fails only for a stored result that is no JSON object, or a context that cannot fit a frame.
  boost::asio::awaitable<std::expected<std::string, Failure>> resolveSourceWindow(Source source,
                                                                                  std::stop_token stop = {});
  // The source body of an available answer: the base members alone for an application that is no Chrome
  // distribution, else the source context within 2 seconds, or its timed-out form. Blocks.
  std::expected<std::string, Failure> sourceContextPayload(const Source& source);

 private:
  struct ListenerPaths {
    std::filesystem::path socket;
    std::filesystem::path directory;
  };
  void listen(int listener, Endpoint endpoint, ListenerPaths paths);

  MacOSBrowserTurnSourceServiceConfiguration configuration_;
  // The bridge session, made with the service.
  foundation::Uuid session_;
  BrowserTurnSourcePreparations preparations_;
  // Guards what follows; never held across a blocking call.
  std::mutex lock_;
  int listener_ = -1;
  int peer_ = -1;
  bool running_ = false;
  bool stopping_ = false;
  std::thread listenerThread_;
  bool listenerEnded_ = true;
  foundation::CheckedConditionVariable listenerEndedSignal_;
};

// The six base members of every source context.
foundation::JsonObject baseSourceContext(const BrowserTurnSource& source);

// {"status": "needsDiagnosis", "reason": reason, "connectionVerification": "notVerified",
//  "decisionRequired": true}
foundation::Json needsDiagnosisResult(std::string_view reason);

}  // namespace wayfern
