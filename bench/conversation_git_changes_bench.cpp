// The git changes of a turn that touched 100 files of a real repository (70 updated, 15 added, 15
// deleted), one file-change item per folder: ten folders of ten files, and the worst shape, a hundred
// folders of one file each (a hundred items and a hundred folders to find the repository from, one git
// start each). Preparing them through the page's change groups (discovery of the repository, copies,
// reverse application, the two comparisons), then undoing and re-applying them by token. Each is
// measured beside one bare git run through the same process class, the floor under any step that starts
// git. The goals, for ten folders: prepare under 500 ms, undo and re-apply under 300 ms each (medians);
// the worst shape is a figure to watch (about 110 bare git runs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/conversation/git_changes/git/macos_conversation_git_change_groups.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

constexpr int gitBenchFileCount = 100;

std::string gitBenchFileName(int folder, int file) {
  return "module-" + std::to_string(folder) + "/file-" + std::to_string(file) + ".txt";
}

std::string gitBenchLines(const std::string& label, int count) {
  std::string text;
  for (int line = 0; line < count; ++line) text += label + " line " + std::to_string(line) + "\n";
  return text;
}

enum class GitBenchChange { update, remove, add };

// Of every ten files, 0-6 are updated, 7 deleted, 8 deleted in even tens and added in odd ones, 9 added:
// 70 updates, 15 deletions, 15 additions.
GitBenchChange gitBenchChangeOf(int index) {
  const int place = index % 10;
  if (place < 7) return GitBenchChange::update;
  if (place == 7 || (place == 8 && (index / 10) % 2 == 0)) return GitBenchChange::remove;
  return GitBenchChange::add;
}

// The repository after the turn, and the turn's change reports: one item per folder.
struct GitBenchTurn {
  explicit GitBenchTurn(int folderCount) {
    const int filesPerFolder = gitBenchFileCount / folderCount;
    for (int index = 0; index < gitBenchFileCount; ++index) {
      if (gitBenchChangeOf(index) != GitBenchChange::add) {
        repository.write(gitBenchFileName(index / filesPerFolder, index % filesPerFolder), gitBenchLines("original", 40));
      }
    }
    repository.commitAll();
    for (int folder = 0; folder < folderCount; ++folder) {
      std::vector<ConversationRuntimeFileChange> item;
      for (int file = 0; file < filesPerFolder; ++file) {
        const std::string name = gitBenchFileName(folder, file);
        switch (gitBenchChangeOf(folder * filesPerFolder + file)) {
          case GitBenchChange::update: {
            std::string content = gitBenchLines("original", 40);
            const std::string old = "original line 20\n";
            content.replace(content.find(old), old.size(), "changed line 20\n");
            repository.write(name, content);
            item.push_back({name, {"update", std::nullopt},
                            "@@ -18,5 +18,5 @@\n original line 17\n original line 18\n original line 19\n"
                            "-original line 20\n+changed line 20\n original line 21\n original line 22\n"});
            break;
          }
          case GitBenchChange::remove:
            std::filesystem::remove(repository.root() / name);
            item.push_back({name, {"delete", std::nullopt}, gitBenchLines("original", 40)});
            break;
          case GitBenchChange::add: {
            const std::string added = gitBenchLines("added", 30);
            repository.write(name, added);
            item.push_back({name, {"add", std::nullopt}, added});
            break;
          }
        }
      }
      lists.push_back(std::move(item));
    }
  }

  testing::GitTestRepository repository;
  MacOSConversationGitChanges::History lists;
};

class GitBenchRunner {
 public:
  GitBenchRunner() : groups_(std::make_shared<MacOSConversationGitChangeGroups>(clock_, blocking_, temporary_.path())) {}

  // Prepares the turn under a request key never used before, so every call builds a new preparation.
  ConversationGitChangeGroup prepare(const GitBenchTurn& turn) {
    if (groups_->actions().size() >= MacOSConversationGitChangeGroups::largestActionCount) {
      groups_ = std::make_shared<MacOSConversationGitChangeGroups>(clock_, blocking_, temporary_.path());
    }
    ++requests_;
    auto groups = testing::runToEnd(io_, groups_->prepareGroups("thread:turn-" + std::to_string(requests_),
                                                               turn.repository.root().string(), turn.lists));
    // One repository, every change prepared: anything else means the benchmark measures a failure.
    if (!groups || groups->size() != 1 || !groups->front().value || groups->front().value->files.size() != 100) {
      std::abort();
    }
    lastKey_ = "thread:turn-" + std::to_string(requests_) + ":" + groups->front().id;
    return groups->front();
  }

  // Applies the last prepared group with `token`; answers the next token.
  std::string apply(const std::string& token) {
    auto applied = testing::runToEnd(io_, groups_->action(lastKey_)->apply(lastKey_, token, [] { return mayApply(); }));
    if (!applied) std::abort();
    return applied->token;
  }

  // One git run that does next to nothing: the cost of starting git.
  void bareGitRun(const GitBenchTurn& turn) {
    auto output = testing::runToEnd(io_, floor_.run({"rev-parse", "--show-toplevel"}, turn.repository.root(),
                                                    temporary_.path()));
    if (!output || output->status != 0) std::abort();
  }

 private:
  static boost::asio::awaitable<bool> mayApply() { co_return true; }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  foundation::testing::TemporaryDirectory temporary_;
  std::shared_ptr<MacOSConversationGitChangeGroups> groups_;
  MacOSConversationGitProcess floor_{clock_, blocking_};
  int requests_ = 0;
  std::string lastKey_;
};

// The argument is the number of folders (and items).
void GitChangesPrepareOf100FilesAgainstOneGitRun(benchmark::State& state) {
  const GitBenchTurn turn(static_cast<int>(state.range(0)));
  GitBenchRunner runner;
  bench::timeSideBySide(
      state, [&] { benchmark::DoNotOptimize(runner.prepare(turn)); }, [&] { runner.bareGitRun(turn); });
}
BENCHMARK(GitChangesPrepareOf100FilesAgainstOneGitRun)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);

// Each iteration undoes and re-applies the same preparation, so the repository ends as it began.
void GitChangesUndoAndReapplyOf100FilesAgainstOneGitRun(benchmark::State& state) {
  const GitBenchTurn turn(10);
  GitBenchRunner runner;
  std::string token = runner.prepare(turn).value->token;
  std::vector<double> undo;
  std::vector<double> reapply;
  std::vector<double> baseline;
  auto applyOnce = [&] { token = runner.apply(token); };
  auto bareRun = [&] { runner.bareGitRun(turn); };
  for (auto _ : state) {
    undo.push_back(bench::microsecondsOf(applyOnce));
    baseline.push_back(bench::microsecondsOf(bareRun));
    reapply.push_back(bench::microsecondsOf(applyOnce));
  }
  state.counters["undo_us"] = bench::medianOf(std::move(undo));
  state.counters["reapply_us"] = bench::medianOf(std::move(reapply));
  state.counters["baseline_us"] = bench::medianOf(std::move(baseline));
}
BENCHMARK(GitChangesUndoAndReapplyOf100FilesAgainstOneGitRun)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfern
