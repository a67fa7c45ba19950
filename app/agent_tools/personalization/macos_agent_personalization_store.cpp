#include "app/agent_tools/personalization/macos_agent_personalization_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using InstructionsFailure = AgentPersonalizationFailure;

constexpr std::string_view kDefaultGlobalInstructions =
    "# Global agent and tool architecture principle\n"
    "\n"
    "- Workflow decisions belong to the model; hosts and tools own the implementation mechanics. Within "
    "the authorized target and operation they may pick supported native actions, input delivery and "
    "bounded recovery, keeping permissions and protocol or state invariants intact. Ambiguous evidence is "
    "never a completion.\n"
    "- Tools return results and relevant uncertainty. Use `decisionRequired` for unresolved choices that "
    "affect user intent, the target, authorization or side effects that might repeat; ordinary "
    "implementation branches are handled inside the tool, and the model orders the next steps from the "
    "user's goal.\n"
    "- Derived capabilities may be prepared opportunistically when cheap and free of side effects, used "
    "when they implement the current authorized operation, but availability alone authorizes no new "
    "workflow action. Never reuse one-shot protocol identifiers, such as the computer-use call id, as "
    "durable workflow state; expose a scoped derived token.\n"
    "- Workflow-choice state stays in the model's context. A host-side token store may resolve opaque "
    "token payloads and enforce resource or protocol limits but must not conclude that choosing one tool "
    "voids another option the model holds. Run the requested operation and answer with evidence of "
    "success or a concrete failure, unless a real permission, safety, resource or protocol invariant "
    "forbids it.";

// Between attempts at a lock another writer holds.
constexpr std::chrono::milliseconds kLockRetryInterval{10};

std::unexpected<AgentPersonalizationError> personalizationError(InstructionsFailure failure, std::string description) {
  return std::unexpected(AgentPersonalizationError{failure, std::move(description)});
}

std::unexpected<AgentPersonalizationError> systemError(std::string_view what, const std::filesystem::path& path, int error) {
  return personalizationError(InstructionsFailure::io, std::string(what) + " " + path.string() + ": " + foundation::errnoText(error));
}

// Creates the missing directories of `directory`, each 0700: the home holds the runtime's state.
std::expected<void, AgentPersonalizationError> createPrivateDirectories(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = directory; !at.empty(); at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return systemError("cannot use the agent home at", at, ENOTDIR);
      break;
    }
    if (errno != ENOENT) return systemError("cannot look at", at, errno);
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) return systemError("cannot create the directory", *at, errno);
  }
  return {};
}

// `overridden` while the override file exists.
std::expected<void, AgentPersonalizationError> refuseIfOverridden(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0) {
    return personalizationError(InstructionsFailure::overridden, file.string() + " overrides the instructions");
  }
  if (errno == ENOENT) return {};
  return systemError("cannot look for", file, errno);
}

// The text of "AGENTS.md": over `maximumBytes` is `overLimit`'s failure, a read error `io`.
std::expected<std::string, AgentPersonalizationError> readInstructions(const std::filesystem::path& file,
                                                                      std::size_t maximumBytes, InstructionsFailure overLimit) {
  auto contents = foundation::readRegularFile(file, maximumBytes);
  if (!contents) {
    const InstructionsFailure failure = contents.error().kind == foundation::FileReadFailure::Kind::tooLarge ? overLimit : InstructionsFailure::io;
    return personalizationError(failure, contents.error().describe());
  }
  if (!foundation::text::isValidUTF8(contents->bytes)) {
    return personalizationError(InstructionsFailure::invalidText, file.string() + " is not UTF-8 text; repair or remove it");
  }
  return std::move(contents->bytes);
}

// "AGENTS.md" must hold `wanted`; another text is a `conflict` told by `why`.
std::expected<void, AgentPersonalizationError> requireInstructions(const std::filesystem::path& file, std::string_view wanted,
                                                                  std::string_view why) {
  // A file over the limit cannot hold the (bounded) text wanted.
  auto current = readInstructions(file, MacOSAgentPersonalizationStore::kGlobalInstructionsByteLimit, InstructionsFailure::conflict);
  if (!current) return std::unexpected(current.error());
  if (*current != wanted) return personalizationError(InstructionsFailure::conflict, file.string() + " " + std::string(why));
  return {};
}

// Holds the coordinating writers' lock until destroyed (closing the descriptor releases it).
class InstructionsLock {
 public:
  static std::expected<InstructionsLock, AgentPersonalizationError> take(const std::filesystem::path& file,
                                                                        std::chrono::milliseconds wait) {
    foundation::UniqueDescriptor descriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!descriptor.isOpen()) return systemError("cannot open the lock", file, errno);
    const auto giveUpAt = std::chrono::steady_clock::now() + wait;
    for (;;) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (::fcntl(descriptor.get(), F_OFD_SETLK, &lock) == 0) return InstructionsLock(std::move(descriptor));
      if (errno != EAGAIN && errno != EACCES) return systemError("cannot lock", file, errno);
      // A holder keeps the lock for one save; it is looked at again shortly, up to the wait.
      if (std::chrono::steady_clock::now() >= giveUpAt) {
        return personalizationError(InstructionsFailure::io, "another program kept " + file.string() +
                                                     " locked; try saving again in a moment");
      }
      std::this_thread::sleep_for(kLockRetryInterval);
    }
  }

 private:
  explicit InstructionsLock(foundation::UniqueDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
  foundation::UniqueDescriptor descriptor_;
};

}  // namespace

std::string_view defaultGlobalInstructions() { return kDefaultGlobalInstructions; }

MacOSAgentPersonalizationStore::MacOSAgentPersonalizationStore(std::filesystem::path vadedHomeURL,
                                                               std::chrono::milliseconds lockWait)
    : vadedHomeURL_(std::move(vadedHomeURL)), lockWait_(lockWait) {}

std::expected<void, AgentPersonalizationError> MacOSAgentPersonalizationStore::ensureDefaultGlobalInstructions() const {
  if (auto created = createPrivateDirectories(vadedHomeURL_); !created) return created;
  struct stat status {};
  if (::lstat(globalInstructionsFile().c_str(), &status) == 0) return {};
  if (errno != ENOENT) return systemError("cannot look for", globalInstructionsFile(), errno);
  auto written = foundation::writeFileAtomically(globalInstructionsFile(), kDefaultGlobalInstructions,
                                                 {.mode = 0600, .replace = foundation::ReplacePolicy::failIfExists});
  if (!written && written.error().stage != foundation::AtomicWriteFailure::Stage::destinationExists) {
    return personalizationError(InstructionsFailure::io, written.error().describe());
  }
  return {};
}

std::expected<std::string, AgentPersonalizationError> MacOSAgentPersonalizationStore::readEffectiveGlobalInstructions(
    std::size_t maximumBytes) const {
  if (auto refused = refuseIfOverridden(overrideFile()); !refused) return std::unexpected(refused.error());
  return readInstructions(globalInstructionsFile(), maximumBytes, InstructionsFailure::tooLarge);
}

std::expected<void, AgentPersonalizationError> MacOSAgentPersonalizationStore::saveGlobalInstructions(
    std::string_view text, std::string_view expected) const {
  if (text.size() > kGlobalInstructionsByteLimit) {
    return personalizationError(InstructionsFailure::tooLarge, "the instructions have " + std::to_string(text.size()) +
                                                       " bytes; at most 32768 are saved");
  }
  auto lock = InstructionsLock::take(vadedHomeURL_ / kLockFileName, lockWait_);
  if (!lock) return std::unexpected(lock.error());
  if (auto refused = refuseIfOverridden(overrideFile()); !refused) return refused;
  if (auto current = requireInstructions(globalInstructionsFile(), expected, "changed since it was read"); !current) {
    return current;
  }
  if (auto written = foundation::writeFileAtomically(globalInstructionsFile(), text, {.mode = 0600}); !written) {
    return personalizationError(InstructionsFailure::io, written.error().describe());
  }
  if (auto refused = refuseIfOverridden(overrideFile()); !refused) return refused;
  return requireInstructions(globalInstructionsFile(), text, "was replaced by another writer");
}

}  // namespace wayfern
