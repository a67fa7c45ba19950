#include "app/bug_report/session/conversation_bug_report_store.hpp"

#include "app/bug_report/session/bug_report_session.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

ConversationBugReportStore::Entry ConversationBugReportStore::entryFor(
    const Identity& identity, const std::function<std::shared_ptr<BugReportSession>()>& makeSession) {
  if (const auto found = entries_.find(identity); found != entries_.end() && !found->second.session->submitted()) {
    return found->second;
  }
  Entry entry{foundation::Uuid::random().text(), makeSession()};
  entries_.insert_or_assign(identity, entry);
  sessions_.insert_or_assign(entry.id, entry.session);
  return entry;
}

std::shared_ptr<BugReportSession> ConversationBugReportStore::session(const std::string& reportID) const {
  const auto found = sessions_.find(reportID);
  return found == sessions_.end() ? nullptr : found->second;
}

}  // namespace wayfern
