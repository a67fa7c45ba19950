#pragma once
// One registration of the process-lifecycle service, private to it; every field is guarded by the
// service's lock, except `processes`, which never changes after creation.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/descriptor_read_source.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_exit_watch.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_identity.hpp"

namespace wayfern {

struct MacOSOwnedBrowserProcessLifecycleService::Registration {
  std::string id;  // the register frame's "registrationId" exactly as received
  int socket = -1;
  RegistrationState state = RegistrationState::pending;
  bool finishedConnection = false;  // the helper closed its end after a valid "closed", nothing unread
  bool transportReleased = false;   // the service closed `socket`
  std::set<pid_t> exitedProcesses;
  std::vector<ProcessIdentity> processes;  // the helper, then its Node parent
  std::string input;                       // lifetime bytes not yet consumed as a frame
  bool receivedClosed = false;
  std::shared_ptr<DescriptorReadSource> socketObserver;
  std::shared_ptr<DescriptorReadSource> exitObserver;
  std::optional<ProcessExitWatch> exitWatch;  // closed when its observer ends

  // Finished: its removal from the registrations is due.
  bool isFinished() const {
    return state == RegistrationState::closed && finishedConnection && transportReleased && exitedProcesses.size() == 2;
  }
};

}  // namespace wayfern
