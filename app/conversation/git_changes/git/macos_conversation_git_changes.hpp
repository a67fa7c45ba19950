#pragma once
// The git changes of one group (one turn, one repository): `prepare` builds the exact git diff of the
// turn's changes without touching the repository (the touched files are copied into a work folder, the
// copy is turned back by reverse-applying the runtime's own change reports, and git compares the two
// copies; a working tree already turned back is recognised by the reports applying forward, and its
// group offers "reapply"); `apply` applies that diff to the repository, in reverse for "undo" and forward for "reapply".
// Fingerprints of every touched file prove at each step that nothing changed them in between. Only
// finding the repository reads it; git applies and compares on our own empty repository, so nothing the
// repository configures runs and files are written byte for byte.
//
// Used on one executor (the main context); one operation at a time: a second one while one runs fails
// with operationInProgress. Objects are shared: an operation keeps its object alive until it ends.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_process.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSConversationGitChanges : public std::enable_shared_from_this<MacOSConversationGitChanges> {
 public:
  template <class T>
  using Result = std::expected<T, ConversationGitChangeError>;
  using History = std::vector<std::vector<ConversationRuntimeFileChange>>;
  // Asked before git checks and before git writes: whether applying is still allowed.
  using CanProceed = std::function<boost::asio::awaitable<bool>()>;

  struct Fingerprint {
    std::string digest;  // SHA-256 of the content, lowercase hex
    std::uint32_t permissions = 0;
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
  };
  // Repository-relative path to its fingerprint; a missing file has no entry.
  using FingerprintTable = std::map<std::string, Fingerprint>;

  struct Prepared {
    std::string key;
    std::string history;  // SHA-256 of the change lists' JSON
    std::string repository;
    std::string patch;  // git's comparison of the copies: the forward patch, binary files included
    std::vector<std::string> paths;  // repository-relative, sorted
    FingerprintTable expected;
    ConversationGitChangePresentation presentation;
  };

  static constexpr std::size_t largestTouchedPathCount = 500;
  static constexpr std::size_t largestBatchPatchByteCount = 33'554'432;
  static constexpr std::size_t largestDiffByteCount = 1'048'576;
  static constexpr std::size_t largestPreparedCount = 100;
  static constexpr std::size_t largestHeldPatchByteCount = 67'108'864;
  static constexpr std::uintmax_t largestFingerprintedFileByteCount = 33'554'432;
  static constexpr std::uintmax_t largestFingerprintedTotalByteCount = 67'108'864;

  // `blocking` reads, digests and copies the changed files; it outlives the object.
  MacOSConversationGitChanges(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                              std::filesystem::path temporaryRoot,
                              std::filesystem::path gitProgram = std::filesystem::path(
                                  MacOSConversationGitProcess::systemGitPath));

  // `cwd` is the conversation's workspace; `history` the group's change lists in the order they were made.
  boost::asio::awaitable<Result<ConversationGitChangePresentation>> prepare(std::string key, std::string cwd,
                                                                            History history);
  // Applies the held preparation the page showed with `token`; answers its next presentation.
  boost::asio::awaitable<Result<ConversationGitChangePresentation>> apply(std::string key, std::string token,
                                                                          CanProceed canProceed);

  // The state of `paths` under `root`, walked without following links: unsupportedFile for anything but
  // folders leading to a regular file, outsideRepository through a nested repository, resourceLimit
  // past 32 MiB per file or 64 MiB in all.
  static Result<FingerprintTable> fingerprints(const std::vector<std::string>& paths, const std::filesystem::path& root);
  // The per-file line counts of git's "--numstat -z" comparison of "after" with "before".
  static Result<std::vector<ConversationGitFileSummary>> fileSummaries(std::string_view output, const std::string& root,
                                                                       const std::set<std::string>& paths);

  // What `apply` holds under `key`; for tests and diagnostics.
  const Prepared* preparedFor(const std::string& key) const;

 private:
  boost::asio::awaitable<Result<ConversationGitChangePresentation>> prepareAnew(std::string key, std::string cwd,
                                                                                History history, std::string digest);

  // How the turn's patches change a copy in the work folder: "after" taken back to the earlier state, or
  // "before" brought forward to the turn's result.
  enum class CopyChange { takeBack, bringForward };
  boost::asio::awaitable<Result<void>> changeCopy(const History& history, const MacOSConversationGitPatch& patcher,
                                                  std::filesystem::path folder, CopyChange change);
  boost::asio::awaitable<Result<void>> applyToCopy(std::string patch, std::filesystem::path folder, CopyChange change);

  // The fingerprints of `paths` under `root`, and the copies of `table`'s files under `tree`, made on
  // the blocking executor.
  boost::asio::awaitable<Result<FingerprintTable>> fingerprintsOffTheCaller(std::vector<std::string> paths,
                                                                           std::filesystem::path root);
  boost::asio::awaitable<Result<void>> copiesOffTheCaller(std::string repository, FingerprintTable table,
                                                          std::filesystem::path tree);

  foundation::BlockingExecutor& blocking_;
  MacOSConversationGitProcess git_;
  std::filesystem::path temporaryRoot_;
  std::map<std::string, Prepared> prepared_;
  bool busy_ = false;
  std::set<std::string> unknown_;
};

}  // namespace wayfern
