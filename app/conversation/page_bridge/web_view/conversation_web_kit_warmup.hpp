#pragma once
// The builder of every conversation-style web view (its own non-persistent data store, scripts not
// allowed to open windows, the custom URL schemes with a bundle loader of its own), and the warm-up
// that builds one such view a second after start and loads a minimal document into it, so the first
// conversation view finds the web engine already running. Main thread only.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

class ConversationWebBundleSchemeHandler;
struct ConversationFileAccessHandlers;

class ConversationWebKitWarmup {
 public:
  class PreparedView {
   public:
    // `resourcesDirectory`: where the bundle scheme finds the page; `runtimeHome`: where the generated
    // images are (none when the runtime's home could not be located).
    explicit PreparedView(const std::filesystem::path& resourcesDirectory,
                          std::optional<std::filesystem::path> runtimeHome = std::nullopt);
    ~PreparedView();
    PreparedView(PreparedView&& other) noexcept;
    PreparedView& operator=(PreparedView&& other) noexcept;
    PreparedView(const PreparedView&) = delete;
    PreparedView& operator=(const PreparedView&) = delete;

    WebKitWebView* view() const { return view_; }
    const std::shared_ptr<ConversationWebBundleSchemeHandler>& bundleHandler() const { return bundleHandler_; }
    // The view's file-access handlers; authorising a path on them authorises it for this view only.
    const std::shared_ptr<ConversationFileAccessHandlers>& fileAccess() const { return fileAccess_; }
    // Hands the view's reference to the caller, who unrefs it.
    WebKitWebView* releaseView();

   private:
    WebKitWebView* view_ = nullptr;  // one reference held
    std::shared_ptr<ConversationWebBundleSchemeHandler> bundleHandler_;
    std::shared_ptr<ConversationFileAccessHandlers> fileAccess_;
  };

  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr const char* kWarmupDocument = "<!doctype html><meta charset=utf-8><title></title>";

  explicit ConversationWebKitWarmup(std::filesystem::path resourcesDirectory, std::chrono::milliseconds delay = kDelay,
                                    std::optional<std::filesystem::path> runtimeHome = std::nullopt);
  ~ConversationWebKitWarmup();
  ConversationWebKitWarmup(const ConversationWebKitWarmup&) = delete;
  ConversationWebKitWarmup& operator=(const ConversationWebKitWarmup&) = delete;

  // The process's one warm-up, made by the first call with where the page's resources are and the
  // runtime's home (later calls get the same object and ignore their arguments). The application starts
  // it once its model has started and finishes it when it prepares to terminate.
  static ConversationWebKitWarmup& shared(const std::filesystem::path& resourcesDirectory,
                                          std::optional<std::filesystem::path> runtimeHome = std::nullopt);
  // The process's warm-up when one was made, else null.
  static ConversationWebKitWarmup* existingShared();

  // Once: after the delay, builds a prepared view and loads the warm-up document into it.
  void start();
  // The warmed view when its document finished loading; ends the warm-up either way.
  std::optional<PreparedView> takePreparedView();
  // Ends the warm-up for good: cancels the delay, stops and drops a view being warmed.
  void finish();

  // What the pages are told of the fixed instructions' files, read once when the warm-up is made (at
  // start-up, where blocking is allowed), not on the main loop each time a page is made.
  const std::filesystem::path& resourcesDirectory() const { return resourcesDirectory_; }
  const std::string& preparationPathsJSON() const { return preparationPathsJSON_; }

  bool isFinished() const { return finished_; }
  // A view is warmed and would be handed out.
  bool hasWarmView() const { return navigationFinished_ && prepared_.has_value(); }

 private:
  void prepare();
  void detachFromPreparedView();

  std::filesystem::path resourcesDirectory_;
  std::string preparationPathsJSON_;
  std::chrono::milliseconds delay_;
  std::optional<std::filesystem::path> runtimeHome_;
  bool started_ = false;
  bool finished_ = false;
  unsigned delayedPreparation_ = 0;  // GLib source id; 0 when none
  std::optional<PreparedView> prepared_;
  bool navigationFinished_ = false;
  bool began_ = false;  // a preparation started
};

}  // namespace wayfern
