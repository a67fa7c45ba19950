#include "app/conversation/desktop_services/paste/macos_conversation_attachment_paste_materialization.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <algorithm>
#include <set>
#include <system_error>

#include <boost/asio/this_coro.hpp>
#include <glib.h>

#include "app/conversation/attachment_values/conversation_attachment_selection_making.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"
#include "app/conversation/desktop_services/paste/macos_conversation_promise_reception.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using PasteFailure = ConversationAttachmentPasteFailure;
using PasteResult = ConversationAttachmentPasteResult;

PasteResult pasteFailed(PasteFailure::Case kind, std::optional<std::int32_t> code = std::nullopt) {
  return {PasteResult::Failed{PasteFailure{kind, code}}};
}

void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

struct Staged {
  fs::path workspace;  // links resolved
  fs::path staging;
};

// Steps before the promises: the workspace checked, the staging folder made, the pasted data written.
std::expected<Staged, PasteResult> stageRawFiles(const fs::path& workspace,
                                                 const std::vector<MacOSConversationRawPasteboardFile>& rawFiles) {
  char resolved[PATH_MAX];
  struct stat status {};
  if (!workspace.is_absolute() || ::realpath(workspace.c_str(), resolved) == nullptr ||
      ::stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode)) {
    return std::unexpected(pasteFailed(PasteFailure::Case::workspaceInvalid));
  }
  Staged staged{resolved, fs::path(resolved) / (std::string(MacOSConversationAttachmentPasteMaterialization::stagingFolderPrefix) +
                                                foundation::Uuid::random().lowercaseText())};
  if (::mkdir(staged.staging.c_str(), 0777) != 0) {
    return std::unexpected(pasteFailed(PasteFailure::Case::workspaceWriteFailed, errno));
  }
  for (const auto& raw : rawFiles) {
    auto destination = uniqueDestinationURL(staged.staging, raw.name);
    if (!destination) {
      removeQuietly(staged.staging);
      return std::unexpected(PasteResult{PasteResult::Failed{destination.error()}});
    }
    auto written = foundation::writeFileAtomically(*destination, raw.data,
                                                   {.mode = 0600, .replace = foundation::ReplacePolicy::failIfExists});
    if (!written) {
      removeQuietly(staged.staging);
      return std::unexpected(pasteFailed(PasteFailure::Case::workspaceWriteFailed, written.error().errorNumber));
    }
  }
  return staged;
}

std::expected<std::vector<fs::path>, int> listFolder(const fs::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  if (!directory) return std::unexpected(errno);
  std::vector<fs::path> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") entries.push_back(folder / name);
  }
  if (errno != 0) return std::unexpected(errno);
  return entries;
}

std::optional<std::string> fileURLOf(const fs::path& path) {
  std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), &g_free);
  if (!uri) return std::nullopt;
  return std::string(uri.get());
}

// Moves `entry` into `workspace` under a free name; a name another program takes first is skipped.
std::expected<fs::path, PasteFailure> moveWithoutReplacing(const fs::path& entry, const fs::path& workspace) {
  for (;;) {
    auto destination = uniqueDestinationURL(workspace, entry.filename().string());
    if (!destination) return std::unexpected(destination.error());
    if (::renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, destination->c_str(), RENAME_NOREPLACE) == 0) return *destination;
    if (errno != EEXIST) return std::unexpected(PasteFailure{PasteFailure::Case::workspaceWriteFailed, errno});
  }
}

// Steps after the promises: the staged files checked, moved into the workspace and made selections.
PasteResult moveIntoWorkspace(const Staged& staged, const MacOSConversationPromiseReception::Outputs& outputs,
                              std::size_t rawFileCount, std::vector<ConversationAttachmentSelection> selections,
                              std::size_t maximumFileCount) {
  const auto failWith = [&staged](PasteResult result) {
    removeQuietly(staged.staging);
    return result;
  };
  for (const auto& output : outputs) {
    if (output.errorCode) return failWith(pasteFailed(PasteFailure::Case::promisedFileReceptionFailed, *output.errorCode));
  }
  std::set<fs::path> received;
  for (const auto& output : outputs) {
    if (!output.url || !MacOSConversationAttachmentPasteMaterialization::isDirectChild(*output.url, staged.staging)) {
      return failWith(pasteFailed(PasteFailure::Case::materializedFileInvalid));
    }
    received.insert(output.url->lexically_normal());
  }
  if (outputs.size() + rawFileCount + selections.size() > maximumFileCount) {
    return failWith(pasteFailed(PasteFailure::Case::tooManyFiles));
  }
  auto listed = listFolder(staged.staging);
  if (!listed) return failWith(pasteFailed(PasteFailure::Case::workspaceWriteFailed, listed.error()));
  // Moved (and answered) in name order, the same for every run.
  std::sort(listed->begin(), listed->end());
  std::set<fs::path> listedPaths;
  for (const auto& entry : *listed) listedPaths.insert(entry.lexically_normal());
  const bool everyReceivedListed =
      std::all_of(received.begin(), received.end(), [&listedPaths](const fs::path& file) { return listedPaths.contains(file); });
  if (listed->size() != outputs.size() + rawFileCount || received.size() != outputs.size() || !everyReceivedListed) {
    return failWith(pasteFailed(PasteFailure::Case::materializedFileInvalid));
  }
  std::vector<fs::path> moved;
  const auto undoMoves = [&](PasteFailure failure) {
    for (const auto& file : moved) removeQuietly(file);
    return failWith(PasteResult{PasteResult::Failed{failure}});
  };
  for (const auto& entry : *listed) {
    if (!MacOSConversationAttachmentPasteMaterialization::isDirectChild(entry, staged.staging)) {
      return undoMoves({PasteFailure::Case::materializedFileInvalid, std::nullopt});
    }
    auto destination = moveWithoutReplacing(entry, staged.workspace);
    if (!destination) return undoMoves(destination.error());
    moved.push_back(*destination);
  }
  for (const auto& file : moved) {
    const auto url = fileURLOf(file);
    if (!url) return undoMoves({PasteFailure::Case::materializedFileInvalid, std::nullopt});
    auto selection = makeAttachmentSelection(*url, ConversationAttachmentPickerKind::filesAndFolders);
    if (!selection || !*selection) return undoMoves({PasteFailure::Case::materializedFileInvalid, std::nullopt});
    selections.push_back(std::move(**selection));
  }
  removeQuietly(staged.staging);
  return {PasteResult::Selected{std::move(selections)}};
}

}  // namespace

MacOSConversationAttachmentPasteMaterialization::MacOSConversationAttachmentPasteMaterialization(
    Dependencies dependencies, std::vector<ConversationAttachmentSelection> localSelections,
    std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promiseReceivers,
    std::vector<MacOSConversationRawPasteboardFile> rawFiles, std::size_t maximumFileCount)
    : dependencies_(dependencies),
      localSelections_(std::move(localSelections)),
      promiseReceivers_(std::move(promiseReceivers)),
      rawFiles_(std::move(rawFiles)),
      maximumFileCount_(maximumFileCount) {
  if (!dependencies_.clock || !dependencies_.blocking) {
    foundation::contractViolation("a paste materialisation needs its clock and blocking executor");
  }
}

bool MacOSConversationAttachmentPasteMaterialization::isDirectChild(const fs::path& file, const fs::path& folder) {
  const auto child = file.lexically_normal();
  const auto parent = folder.lexically_normal();
  return child.has_filename() && child.filename() != ".." && child.parent_path() == parent;
}

boost::asio::awaitable<ConversationAttachmentPasteResult> MacOSConversationAttachmentPasteMaterialization::materialize(
    fs::path workspace, foundation::ContinuousClock::time_point deadline) {
  // A cancellation is answered as `cancelled` once the promises are in, after the clean-up awaited here.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  auto& blocking = *dependencies_.blocking;
  // The pasted data is copied for the pool, which must not read this object after a cancellation.
  auto staging = blocking.run([workspace, rawFiles = rawFiles_] { return stageRawFiles(workspace, rawFiles); });
  auto staged = co_await std::move(staging);
  if (!staged) co_return std::move(staged.error());
  const auto outputs = co_await MacOSConversationPromiseReception::receivePromisedFiles(promiseReceivers_, staged->staging,
                                                                                       deadline, *dependencies_.clock);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    auto removal = blocking.run([folder = staged->staging] { removeQuietly(folder); });
    co_await std::move(removal);
    co_return pasteFailed(PasteFailure::Case::cancelled);
  }
  auto moving = blocking.run([staged = *staged, outputs, rawFileCount = rawFiles_.size(), selections = localSelections_,
                              maximum = maximumFileCount_] {
    return moveIntoWorkspace(staged, outputs, rawFileCount, selections, maximum);
  });
  co_return co_await std::move(moving);
}

}  // namespace wayfern
