#pragma once
// Whether a companion activation shows a conversation thread, and through which binding, at which of the
// binding's revisions: the same binding seen at another revision is another association.
#include <optional>
#include <variant>

#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/identity/companion_window_binding_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct CompanionThreadBinding {
  CompanionWindowBindingID bindingID;
  ThreadWindowBindingRevision bindingRevision;  // the revision this association was taken from
  ThreadID threadID;
  friend bool operator==(const CompanionThreadBinding&, const CompanionThreadBinding&) = default;
};
FOUNDATION_JSON_RECORD(CompanionThreadBinding, bindingID, bindingRevision, threadID)

struct CompanionThreadAssociation {
  OBSERVATION_CASE(bound, CompanionThreadBinding binding;);
  // A new conversation whose first message has not gone yet.
  OBSERVATION_CASE(unbound, );
  OBSERVATION_CASES(CompanionThreadAssociation, bound, unbound);

  // The bound binding's thread; none while unbound.
  std::optional<ThreadID> boundThreadID() const;
};

// {"bound": {"_0": binding}} or {"unbound": {}}; members naming neither case are ignored on reading.
foundation::Json toJSON(const CompanionThreadAssociation& association);
foundation::Decoded<CompanionThreadAssociation> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<CompanionThreadAssociation>);

}  // namespace wayfern
