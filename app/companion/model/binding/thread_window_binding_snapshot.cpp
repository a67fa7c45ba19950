#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"

namespace wayfern {

ThreadWindowBindingSnapshot ThreadWindowBindingSnapshot::createdBy(const CreateThreadWindowBindingCommand& command) {
  return ThreadWindowBindingSnapshot{
      .id = command.id,
      .threadID = command.threadID,
      .revision = ThreadWindowBindingRevision::initial(),
      .relation = command.relation,
      .lifecycle = ThreadWindowBindingLifecycle::active,
      .creationSource = command.creationSource,
      .recoveryDescriptor = command.recoveryDescriptor,
      .evidence = command.evidence,
      .createdAt = command.committedAt,
      .updatedAt = command.committedAt,
  };
}

}  // namespace wayfern
