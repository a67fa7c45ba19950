#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"

namespace wayfern {

using foundation::JsonObjectReader;
using foundation::JsonObjectWriter;

foundation::Json toJSON(const ConversationRuntimeFileChange::Kind& kind) {
  return JsonObjectWriter().set("type", kind.type).setIfPresent("move_path", kind.move_path).done();
}

foundation::Decoded<ConversationRuntimeFileChange::Kind> fromJSON(const foundation::Json& json,
                                                                  foundation::JsonTag<ConversationRuntimeFileChange::Kind>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(type, reader.required<std::string>("type"));
  FOUNDATION_TRY(movePath, reader.optional<std::string>("move_path"));
  return ConversationRuntimeFileChange::Kind{std::move(type), std::move(movePath)};
}

foundation::Json toJSON(const ConversationRuntimeFileChange& change) {
  return JsonObjectWriter().set("path", change.path).set("kind", change.kind).set("diff", change.diff).done();
}

foundation::Decoded<ConversationRuntimeFileChange> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<ConversationRuntimeFileChange>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(path, reader.required<std::string>("path"));
  FOUNDATION_TRY(kind, reader.required<ConversationRuntimeFileChange::Kind>("kind"));
  FOUNDATION_TRY(diff, reader.required<std::string>("diff"));
  return ConversationRuntimeFileChange{std::move(path), std::move(kind), std::move(diff)};
}

foundation::Json toJSON(const ConversationGitFileSummary& summary) {
  return JsonObjectWriter()
      .set("path", summary.path)
      .setIfPresent("added", summary.added)
      .setIfPresent("removed", summary.removed)
      .done();
}

foundation::Decoded<ConversationGitFileSummary> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<ConversationGitFileSummary>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(path, reader.required<std::string>("path"));
  FOUNDATION_TRY(added, reader.optional<std::int64_t>("added"));
  FOUNDATION_TRY(removed, reader.optional<std::int64_t>("removed"));
  return ConversationGitFileSummary{std::move(path), added, removed};
}

foundation::Json toJSON(const ConversationGitChangePresentation& presentation) {
  return JsonObjectWriter()
      .set("token", presentation.token)
      .set("direction", presentation.direction)
      .set("files", presentation.files)
      .set("diff", presentation.diff)
      .done();
}

foundation::Decoded<ConversationGitChangePresentation> fromJSON(const foundation::Json& json,
                                                                foundation::JsonTag<ConversationGitChangePresentation>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(token, reader.required<std::string>("token"));
  FOUNDATION_TRY(direction, reader.required<std::string>("direction"));
  FOUNDATION_TRY(files, reader.required<std::vector<ConversationGitFileSummary>>("files"));
  FOUNDATION_TRY(diff, reader.required<std::string>("diff"));
  return ConversationGitChangePresentation{std::move(token), std::move(direction), std::move(files), std::move(diff)};
}

foundation::Json conversationGitChangesGroupsAnswer(foundation::Json groups) {
  return JsonObjectWriter().set("status", std::string("groups")).set("groups", groups).done();
}

foundation::Json conversationGitChangesReadyAnswer(const ConversationGitChangePresentation& presentation) {
  return JsonObjectWriter().set("status", std::string("ready")).set("value", presentation).done();
}

foundation::Json conversationGitChangesUnavailableAnswer(const std::string& reason) {
  return JsonObjectWriter().set("status", std::string("unavailable")).set("reason", reason).done();
}

}  // namespace wayfern
