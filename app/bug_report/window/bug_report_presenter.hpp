#pragma once
// BugReportPresenter: the stand-alone bug-report windows that settings and the home window open, one per
// report (source, thread and failure draft). Each window shows our own report page in a web view of its
// own; the page talks to the window's `BugReportSession` only through the answering channel
// "corvaneTalvoBugReport". Closing a window hides it, so the form keeps what was typed; presenting the
// same report again shows it, unless its report was sent, which gives a fresh form with a receipt of
// its own.
//
// The engine tells a channel message's view but not its frame. So the window lets exactly one navigation
// happen, the one it starts to the page, and refuses every other, in the view and in any frame; the page
// allows no frames at all (`frame-src 'none'`); and a message counts only when its view is a window's and
// shows the page's address. Main thread.
#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

class BugReportSession;
class MacOSResponseFeedback;

class BugReportPresenter {
 public:
  struct Services {
    boost::asio::any_io_executor mainExecutor;  // runs on the GLib main context
    std::shared_ptr<MacOSResponseFeedback> feedback;
  };

  // The process's presenter, made at the first call; later calls ignore their argument.
  static BugReportPresenter& shared(Services services);

  explicit BugReportPresenter(Services services);
  // Closes the windows.
  ~BugReportPresenter();
  BugReportPresenter(const BugReportPresenter&) = delete;
  BugReportPresenter& operator=(const BugReportPresenter&) = delete;

  // Shows the report window of `source` ("settings" or "conversation"; any other does nothing), for the
  // thread and the draft. `language` is the interface language's locale code; one the application does
  // not know titles the window in English, and reaches the page as given.
  void present(std::string_view source, std::optional<std::string> threadID, CorvaneAccountAccess accounts,
               std::string language, std::optional<FailureFeedbackDraft> draft);

  // "<source>:<thread>:<draft id>", absent parts empty.
  static std::string entryKey(std::string_view source, const std::optional<std::string>& threadID,
                              const std::optional<FailureFeedbackDraft>& draft);

  struct Shown {
    GtkWindow* window;
    WebKitWebView* view;
    std::shared_ptr<BugReportSession> session;
  };
  // The window kept under `key`, shown or hidden.
  std::optional<Shown> entry(const std::string& key) const;

  // The windows, their views and sessions; held weakly by the views' handlers.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
