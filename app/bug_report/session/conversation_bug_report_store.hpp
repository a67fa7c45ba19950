#pragma once
// ConversationBugReportStore: the bug-report forms one conversation page has opened, each failure of the
// conversation (its thread and draft) with its report and session, and the same sessions by report
// identifier, for routing the form's messages. It only grows: a session lives as long as the page object.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wayfern {

class BugReportSession;

class ConversationBugReportStore {
 public:
  // A failure of the conversation: its thread and its draft; an absent value equals only an absent one.
  struct Identity {
    std::optional<std::string> threadID;
    std::optional<std::string> draftID;
    friend auto operator<=>(const Identity&, const Identity&) = default;
  };
  struct Entry {
    std::string id;  // the report identifier
    std::shared_ptr<BugReportSession> session;
  };

  // The entry of `identity` while its session has not been submitted; otherwise a new entry under a new
  // report identifier with the session `makeSession` gives, replacing the old one.
  Entry entryFor(const Identity& identity, const std::function<std::shared_ptr<BugReportSession>()>& makeSession);
  // The session a form message names; none for an identifier this page never issued.
  std::shared_ptr<BugReportSession> session(const std::string& reportID) const;

 private:
  std::map<Identity, Entry> entries_;
  std::map<std::string, std::shared_ptr<BugReportSession>, std::less<>> sessions_;
};

}  // namespace wayfern
