#include "app/conversation/git_changes/git/macos_conversation_git_changes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/conversation/git_changes/git/conversation_git_scratch_folder.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using ChangesFailureKind = ConversationGitChangeFailureKind;
using ChangesError = ConversationGitChangeError;

// Clears the busy mark on every way out of an operation.
class GitChangesBusyMark {
 public:
  explicit GitChangesBusyMark(bool& busy) : busy_(busy) { busy_ = true; }
  ~GitChangesBusyMark() { busy_ = false; }
  GitChangesBusyMark(const GitChangesBusyMark&) = delete;
  GitChangesBusyMark& operator=(const GitChangesBusyMark&) = delete;

 private:
  bool& busy_;
};

ChangesError gitRunError(const MacOSConversationGitProcessFailure& failure) {
  return ChangesError::other("git did not run: " + failure.describe());
}

std::string historyDigest(const MacOSConversationGitChanges::History& history) {
  foundation::JsonArray lists;
  for (const auto& list : history) lists.push_back(foundation::toJSON(list));
  return foundation::sha256Hex(foundation::writeJson(foundation::Json(std::move(lists))).value_or(""));
}

// The nearest folder at or above the parent of `path` that exists.
std::string existingFolderAbove(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  while (folder != "/" && !folder.empty() && !std::filesystem::exists(folder, error)) folder = folder.parent_path();
  return folder.empty() ? std::string("/") : folder.string();
}

// Copies a fingerprinted file into a copy tree, with its content and permission bits.
std::expected<void, ChangesError> copyIntoTree(const std::string& repository, const std::string& relative,
                                               const std::filesystem::path& tree) {
  const std::filesystem::path source = std::filesystem::path(repository) / relative;
  const std::filesystem::path target = tree / relative;
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return std::unexpected(ChangesError::other("cannot make " + target.parent_path().string() + ": " + error.message()));
  auto contents = foundation::readRegularFile(source, MacOSConversationGitChanges::largestFingerprintedFileByteCount,
                                              foundation::SymbolicLinks::refuse);
  if (!contents) return std::unexpected(ChangesError::other(contents.error().describe()));
  foundation::UniqueDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return std::unexpected(ChangesError::other("cannot create " + target.string() + ": " + foundation::errnoText(errno)));
  if (auto written = foundation::writeAll(file.get(), contents->bytes); !written) {
    return std::unexpected(ChangesError::other("cannot write " + target.string() + ": " + foundation::errnoText(written.error())));
  }
  // Set after creation: the mask of the process must not change the copy's mode.
  if (::fchmod(file.get(), contents->status.st_mode & 07777) != 0) {
    return std::unexpected(ChangesError::other("cannot set the mode of " + target.string() + ": " + foundation::errnoText(errno)));
  }
  return {};
}

ChangesError patchConflictOf(const MacOSConversationGitProcess::Output& output) {
  return ConversationGitChangeFailure(ChangesFailureKind::patchConflict, output.stderrText);
}

ChangesError gitFailedOf(const MacOSConversationGitProcess::Output& output) {
  return ConversationGitChangeFailure(ChangesFailureKind::gitFailed, output.stderrText);
}

// The patch texts of consecutive change lists applied to a copy in one git run, and the files they touch.
// (git removes the files of one run before it creates any, so a file that stood where another list's
// folder stands needs no run of its own.)
struct GitChangesPatchBatch {
  std::string text;
  std::set<std::string> paths;

  // Whether a list touching `listPaths` shares no file with the batch and still fits.
  bool admits(const std::set<std::string>& listPaths, std::size_t size) const {
    return text.size() + size <= MacOSConversationGitChanges::largestBatchPatchByteCount &&
           std::none_of(listPaths.begin(), listPaths.end(), [this](const std::string& path) { return paths.contains(path); });
  }
  void add(const std::string& listText, const std::set<std::string>& listPaths) {
    text += listText;
    paths.insert(listPaths.begin(), listPaths.end());
  }
};

}  // namespace

MacOSConversationGitChanges::MacOSConversationGitChanges(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                                         std::filesystem::path temporaryRoot, std::filesystem::path gitProgram)
    : blocking_(blocking), git_(clock, blocking, std::move(gitProgram)), temporaryRoot_(std::move(temporaryRoot)) {}

boost::asio::awaitable<MacOSConversationGitChanges::Result<MacOSConversationGitChanges::FingerprintTable>>
MacOSConversationGitChanges::fingerprintsOffTheCaller(std::vector<std::string> paths, std::filesystem::path root) {
  auto reading = blocking_.run([paths = std::move(paths), root = std::move(root)] { return fingerprints(paths, root); });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<void>> MacOSConversationGitChanges::copiesOffTheCaller(
    std::string repository, FingerprintTable table, std::filesystem::path tree) {
  auto copying = blocking_.run([repository = std::move(repository), table = std::move(table),
                                tree = std::move(tree)]() -> Result<void> {
    for (const auto& [path, fingerprint] : table) {
      if (auto copied = copyIntoTree(repository, path, tree); !copied) return std::unexpected(copied.error());
    }
    return {};
  });
  co_return co_await std::move(copying);
}

const MacOSConversationGitChanges::Prepared* MacOSConversationGitChanges::preparedFor(const std::string& key) const {
  const auto found = prepared_.find(key);
  return found == prepared_.end() ? nullptr : &found->second;
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<ConversationGitChangePresentation>>
MacOSConversationGitChanges::prepare(std::string key, std::string cwd, History history) {
  const auto self = shared_from_this();
  if (busy_) co_return std::unexpected(ChangesFailureKind::operationInProgress);
  GitChangesBusyMark busy(busy_);
  if (unknown_.contains(key)) co_return std::unexpected(ChangesFailureKind::outcomeUnknown);
  std::string digest = historyDigest(history);
  if (const auto held = prepared_.find(key); held != prepared_.end() && held->second.history == digest) {
    auto reading = fingerprintsOffTheCaller(held->second.paths, held->second.repository);
    auto current = co_await std::move(reading);
    if (!current) co_return std::unexpected(current.error());
    if (*current != held->second.expected) co_return std::unexpected(ChangesFailureKind::filesChanged);
    co_return held->second.presentation;
  }
  auto preparation = prepareAnew(std::move(key), std::move(cwd), std::move(history), std::move(digest));
  co_return co_await std::move(preparation);
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<ConversationGitChangePresentation>>
MacOSConversationGitChanges::prepareAnew(std::string key, std::string cwd, History history, std::string digest) {
  auto work = ConversationGitScratchFolder::create(temporaryRoot_, "Git Actions");
  if (!work) co_return std::unexpected(work.error());
  const std::filesystem::path folder = work->path();

  const ConversationRuntimeFileChange* first = nullptr;
  for (const auto& list : history) {
    if (!list.empty()) {
      first = &list.front();
      break;
    }
  }
  if (!first) co_return std::unexpected(ChangesFailureKind::noChanges);
  const std::string lookupFolder = existingFolderAbove(resolvedConversationChangePath(first->path, cwd));
  auto topLevelRun = git_.run({"rev-parse", "--show-toplevel"}, lookupFolder, folder);
  auto topLevel = co_await std::move(topLevelRun);
  if (!topLevel) co_return std::unexpected(gitRunError(topLevel.error()));
  std::string_view reported = topLevel->stdoutBytes;
  while (!reported.empty() && (reported.back() == '\n' || reported.back() == '\r')) reported.remove_suffix(1);
  while (!reported.empty() && (reported.front() == '\n' || reported.front() == '\r')) reported.remove_prefix(1);
  if (topLevel->status != 0 || !foundation::text::isValidUTF8(reported) || !reported.starts_with("/")) {
    co_return std::unexpected(ChangesFailureKind::notGitRepository);
  }
  const std::string repository = standardizedFilePath(reported);
  const MacOSConversationGitPatch patcher{repository, cwd};

  std::set<std::string> touched;
  for (const auto& list : history) {
    for (const auto& change : list) {
      auto source = patcher.relativePath(change.path);
      if (!source) co_return std::unexpected(source.error());
      touched.insert(*source);
      if (change.kind.move_path) {
        auto destination = patcher.relativePath(*change.kind.move_path);
        if (!destination) co_return std::unexpected(destination.error());
        touched.insert(*destination);
      }
    }
  }
  if (touched.empty()) co_return std::unexpected(ChangesFailureKind::noChanges);
  if (touched.size() > largestTouchedPathCount) co_return std::unexpected(ChangesFailureKind::resourceLimit);
  std::vector<std::string> paths(touched.begin(), touched.end());

  auto reading = fingerprintsOffTheCaller(paths, repository);
  auto expected = co_await std::move(reading);
  if (!expected) co_return std::unexpected(expected.error());
  for (const char* tree : {"before", "after"}) {
    if (::mkdir((folder / tree).c_str(), 0700) != 0) {
      co_return std::unexpected(ChangesError::other("cannot make the copy folder: " + foundation::errnoText(errno)));
    }
    auto copying = copiesOffTheCaller(repository, *expected, folder / tree);
    if (auto copiedTree = co_await std::move(copying); !copiedTree) co_return std::unexpected(copiedTree.error());
  }
  auto readingCopies = fingerprintsOffTheCaller(paths, folder / "before");
  auto copied = co_await std::move(readingCopies);
  if (!copied) co_return std::unexpected(copied.error());
  auto readingAgain = fingerprintsOffTheCaller(paths, repository);
  auto again = co_await std::move(readingAgain);
  if (!again) co_return std::unexpected(again.error());
  if (*copied != *expected || *again != *expected) co_return std::unexpected(ChangesFailureKind::filesChanged);

  // The working tree is normally the turn's result: its copy "after" is taken back to the earlier state.
  // A tree already taken back (undone before the application last quit) cannot be; when the turn's
  // changes apply forward to it instead, "after" is left as it is and "before" is brought forward, so
  // the comparison is the same forward patch and the group offers to re-apply it.
  std::string direction = "undo";
  auto takingBack = changeCopy(history, patcher, folder, CopyChange::takeBack);
  if (auto takenBack = co_await std::move(takingBack); !takenBack) {
    if (!takenBack.error().is(ChangesFailureKind::patchConflict)) co_return std::unexpected(takenBack.error());
    std::error_code removal;
    std::filesystem::remove_all(folder / "after", removal);
    if (removal || ::mkdir((folder / "after").c_str(), 0700) != 0) {
      co_return std::unexpected(ChangesError::other("cannot make the copy folder again: " +
                                                    (removal ? removal.message() : foundation::errnoText(errno))));
    }
    auto copying = copiesOffTheCaller(repository, *expected, folder / "after");
    if (auto copiedTree = co_await std::move(copying); !copiedTree) co_return std::unexpected(copiedTree.error());
    auto readingCopy = fingerprintsOffTheCaller(paths, folder / "after");
    auto recopied = co_await std::move(readingCopy);
    if (!recopied) co_return std::unexpected(recopied.error());
    if (*recopied != *expected) co_return std::unexpected(ChangesFailureKind::filesChanged);
    auto bringingForward = changeCopy(history, patcher, folder, CopyChange::bringForward);
    if (auto broughtForward = co_await std::move(bringingForward); !broughtForward) {
      co_return std::unexpected(takenBack.error());  // neither way applies: the conflict of the undo is the one to show
    }
    direction = "reapply";
  }

  auto comparisonRun = git_.runOnFiles({"diff", "--no-index", "--no-ext-diff", "--no-textconv", "--no-renames",
                                        "--binary", "--src-prefix=a/", "--dst-prefix=b/", "after", "before"},
                                       folder, folder);
  auto comparison = co_await std::move(comparisonRun);
  if (!comparison) co_return std::unexpected(gitRunError(comparison.error()));
  if (comparison->status > 1) co_return std::unexpected(gitFailedOf(*comparison));
  if (comparison->stdoutBytes.empty()) co_return std::unexpected(ChangesFailureKind::noChanges);
  if (comparison->stdoutBytes.size() > largestDiffByteCount) co_return std::unexpected(ChangesFailureKind::resourceLimit);
  auto statisticsRun = git_.runOnFiles(
      {"diff", "--no-index", "--no-ext-diff", "--no-textconv", "--no-renames", "--numstat", "-z", "after", "before"},
      folder, folder);
  auto statistics = co_await std::move(statisticsRun);
  if (!statistics) co_return std::unexpected(gitRunError(statistics.error()));
  if (statistics->status > 1) co_return std::unexpected(gitFailedOf(*statistics));
  auto files = fileSummaries(statistics->stdoutBytes, repository, touched);
  if (!files) co_return std::unexpected(files.error());

  if (prepared_.size() >= largestPreparedCount && !prepared_.contains(key)) {
    co_return std::unexpected(ChangesFailureKind::resourceLimit);
  }
  std::size_t held = comparison->stdoutBytes.size();
  for (const auto& [heldKey, entry] : prepared_) held += entry.patch.size();
  if (held > largestHeldPatchByteCount) co_return std::unexpected(ChangesFailureKind::resourceLimit);

  ConversationGitChangePresentation presentation{foundation::Uuid::random().text(), std::move(direction), std::move(*files),
                                                 foundation::text::replacingInvalidUTF8(comparison->stdoutBytes)};
  prepared_.insert_or_assign(key, Prepared{key, std::move(digest), repository, std::move(comparison->stdoutBytes),
                                           std::move(paths), std::move(*expected), presentation});
  co_return presentation;
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<void>> MacOSConversationGitChanges::changeCopy(
    const History& history, const MacOSConversationGitPatch& patcher, std::filesystem::path folder, CopyChange change) {
  // Taken back, lists go from the last to the first; brought forward, from the first to the last.
  // Consecutive lists that share no file go in one git run, since their order among themselves cannot matter.
  std::vector<const std::vector<ConversationRuntimeFileChange>*> order;
  for (const auto& list : history) order.push_back(&list);
  if (change == CopyChange::takeBack) std::reverse(order.begin(), order.end());
  GitChangesPatchBatch batch;
  for (const auto* list : order) {
    std::string text;
    std::set<std::string> listPaths;
    for (const auto& fileChange : *list) {
      auto changePatch = patcher.text(fileChange);
      if (!changePatch) co_return std::unexpected(changePatch.error());
      text += *changePatch;
      if (text.size() > largestBatchPatchByteCount) co_return std::unexpected(ChangesFailureKind::resourceLimit);
      for (const auto& path : {std::optional(fileChange.path), fileChange.kind.move_path}) {
        if (!path) continue;
        auto relative = patcher.relativePath(*path);
        if (!relative) co_return std::unexpected(relative.error());
        listPaths.insert(std::move(*relative));
      }
    }
    if (!batch.admits(listPaths, text.size())) {
      auto running = applyToCopy(batch.text, folder, change);
      if (auto ran = co_await std::move(running); !ran) co_return std::unexpected(ran.error());
      batch = {};
    }
    batch.add(text, listPaths);
  }
  if (!batch.text.empty()) {
    auto running = applyToCopy(batch.text, folder, change);
    if (auto ran = co_await std::move(running); !ran) co_return std::unexpected(ran.error());
  }
  co_return Result<void>{};
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<void>> MacOSConversationGitChanges::applyToCopy(
    std::string patch, std::filesystem::path folder, CopyChange change) {
  const std::filesystem::path batch = folder / "batch.patch";
  ::unlink(batch.c_str());
  if (auto written = writeConversationGitScratchFile(batch, patch); !written) co_return std::unexpected(written.error());
  std::vector<std::string> arguments{"apply"};
  if (change == CopyChange::takeBack) arguments.emplace_back("--reverse");
  arguments.insert(arguments.end(), {"--whitespace=nowarn", "-p1", batch.string()});
  auto applyRun = git_.runOnFiles(std::move(arguments), folder / (change == CopyChange::takeBack ? "after" : "before"), folder);
  auto applied = co_await std::move(applyRun);
  if (!applied) co_return std::unexpected(gitRunError(applied.error()));
  if (applied->status != 0) co_return std::unexpected(patchConflictOf(*applied));
  co_return Result<void>{};
}

boost::asio::awaitable<MacOSConversationGitChanges::Result<ConversationGitChangePresentation>>
MacOSConversationGitChanges::apply(std::string key, std::string token, CanProceed canProceed) {
  const auto self = shared_from_this();
  if (busy_) co_return std::unexpected(ChangesFailureKind::operationInProgress);
  const auto held = prepared_.find(key);
  if (held == prepared_.end() || held->second.presentation.token != token) {
    co_return std::unexpected(ChangesFailureKind::expiredPreparation);
  }
  GitChangesBusyMark busy(busy_);
  Prepared entry = held->second;
  if (!co_await canProceed()) co_return std::unexpected(ChangesFailureKind::filesChanged);
  auto reading = fingerprintsOffTheCaller(entry.paths, entry.repository);
  auto current = co_await std::move(reading);
  if (!current) co_return std::unexpected(current.error());
  if (*current != entry.expected) co_return std::unexpected(ChangesFailureKind::filesChanged);

  auto work = ConversationGitScratchFolder::create(temporaryRoot_, "Git Actions");
  if (!work) co_return std::unexpected(work.error());
  const std::filesystem::path selected = work->path() / "selected.patch";
  if (auto written = writeConversationGitScratchFile(selected, entry.patch); !written) {
    co_return std::unexpected(written.error());
  }
  std::vector<std::string> arguments{"apply", "--whitespace=nowarn", "-p2"};
  if (entry.presentation.direction == "undo") arguments.emplace_back("--reverse");

  auto trialArguments = arguments;
  trialArguments.insert(trialArguments.end(), {"--check", selected.string()});
  auto trialRun = git_.runOnFiles(std::move(trialArguments), entry.repository, work->path());
  auto trial = co_await std::move(trialRun);
  if (!trial) co_return std::unexpected(gitRunError(trial.error()));
  if (trial->status != 0) co_return std::unexpected(patchConflictOf(*trial));

  if (!co_await canProceed()) co_return std::unexpected(ChangesFailureKind::filesChanged);
  auto readingAgain = fingerprintsOffTheCaller(entry.paths, entry.repository);
  current = co_await std::move(readingAgain);
  if (!current) co_return std::unexpected(current.error());
  if (*current != entry.expected) co_return std::unexpected(ChangesFailureKind::filesChanged);

  prepared_.erase(key);
  unknown_.insert(key);
  arguments.push_back(selected.string());
  auto realRun = git_.runOnFiles(std::move(arguments), entry.repository, work->path());
  auto real = co_await std::move(realRun);
  if (!real) co_return std::unexpected(ChangesFailureKind::outcomeUnknown);
  auto readingAfter = fingerprintsOffTheCaller(entry.paths, entry.repository);
  auto after = co_await std::move(readingAfter);
  if (!after) {
    if (after.error().failure()) co_return std::unexpected(after.error());
    co_return std::unexpected(ChangesFailureKind::outcomeUnknown);
  }
  if (real->status != 0) {
    if (*after != entry.expected) co_return std::unexpected(ChangesFailureKind::outcomeUnknown);
    unknown_.erase(key);
    prepared_.insert_or_assign(key, std::move(entry));
    co_return std::unexpected(patchConflictOf(*real));
  }
  entry.expected = std::move(*after);
  entry.presentation.token = foundation::Uuid::random().text();
  entry.presentation.direction = entry.presentation.direction == "undo" ? "reapply" : "undo";
  unknown_.erase(key);
  auto presentation = entry.presentation;
  prepared_.insert_or_assign(key, std::move(entry));
  co_return presentation;
}

}  // namespace wayfern
