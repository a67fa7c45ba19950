#pragma once
// The servers of a desktop session for tests: an X server (Xvfb, on a display it picks itself), a
// private session bus that starts no service of the machine's (session_bus_configuration.hpp), and on request the accessibility bus and the openbox window manager, each started
// under the keeper's process tree with its error output in `<name>.log` of the session's directory.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/keeper/process_tree.hpp"
#include "platform/desktop/testing/keeper/program_environment.hpp"

namespace platform::testing {

struct SessionServerOptions {
  bool display = true;
  int width = 1280;
  int height = 1024;
  bool windowManager = false;
  bool accessibilityBus = false;
  // The only folders whose service files the session bus starts services from.
  std::vector<std::filesystem::path> serviceDirectories;
  std::chrono::milliseconds startTimeout = foundation::testing::kWaitLimit;
};

// An open descriptor, closed with its holder.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  OwnedDescriptor& operator=(OwnedDescriptor&&) = delete;
  ~OwnedDescriptor();
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

struct SessionServers {
  std::string displayName;  // ":N"; empty without a display
  std::string busAddress;
  pid_t displayServer = 0;
  // Our ends of the servers' standard output, kept open so that a late line never meets a closed pipe.
  std::vector<OwnedDescriptor> outputs;
};

// Starts the servers; `environment` names the display and the bus as they come up, so that the
// programs started after them reach them. A one-line reason when one does not start (its log says more).
std::expected<SessionServers, std::string> startSessionServers(ProcessTree& tree, const SessionServerOptions& options,
                                                               ProgramEnvironment& environment,
                                                               const std::filesystem::path& logs);

}  // namespace platform::testing
