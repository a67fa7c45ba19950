#include "browser_provider/targeting/window_inspection/source_process_ancestry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/testing/process_group_child.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using Ancestry = BrowserSourceProcessAncestryObservation;

Ancestry unavailableAncestry(std::string reason, std::optional<std::int32_t> code = std::nullopt) {
  return {Ancestry::Unavailable{std::move(reason), code}};
}

std::vector<std::string> chainArguments(int depth, const std::filesystem::path& leafFile) {
  const std::string script = "if [ \"$1\" -gt 0 ]; then sh -c \"$0\" \"$0\" $(($1-1)); true; else echo $$ > " +
                             leafFile.string() + ".tmp; mv " + leafFile.string() + ".tmp " + leafFile.string() +
                             "; exec sleep 60; fi";
  return {"/bin/sh", "-c", script, script, std::to_string(depth)};
}

// A chain of shells `depth` deep over a sleeping leaf, which writes its id to `leafFile`.
class ProcessChain : public platform::testing::ProcessGroupChild {
 public:
  ProcessChain(int depth, const std::filesystem::path& leafFile) : ProcessGroupChild(chainArguments(depth, leafFile)) {
    (void)foundation::testing::eventually(
        [&] {
          const auto text = foundation::testing::readTestFile(leafFile);
          if (!text.empty()) leaf_ = std::stoi(text);
          return leaf_ != 0;
        },
        kWaitLimit, std::chrono::milliseconds(25));
  }

  pid_t top() const { return process(); }
  pid_t leaf() const { return leaf_; }

 private:
  pid_t leaf_ = 0;
};

TEST(BrowserSourceProcessAncestry, RecognisesAnAncestorUpToFifteenStepsUp) {
  const foundation::testing::TemporaryDirectory directory;
  const ProcessChain chain(16, directory.path() / "leaf");
  ASSERT_GT(chain.leaf(), 0);
  // The top shell is 16 steps above the leaf, its child 15.
  auto& table = platform::systemProcessTable();
  std::int32_t fifteenUp = chain.leaf();
  for (int step = 0; step < 15; ++step) fifteenUp = table.parentage(fifteenUp)->parentProcessID;
  ASSERT_EQ(table.parentage(fifteenUp)->parentProcessID, chain.top());

  EXPECT_EQ(Ancestry::observe(fifteenUp, chain.leaf()), Ancestry{Ancestry::Matches{}});
  EXPECT_EQ(Ancestry::observe(chain.top(), chain.leaf()), unavailableAncestry("processAncestryDepthExceeded"));
  EXPECT_EQ(Ancestry::observe(chain.leaf(), chain.leaf()), Ancestry{Ancestry::Matches{}});
  // The chain reaches process 1 without meeting a process outside it.
  EXPECT_EQ(Ancestry::observe(chain.leaf(), ::getpid()), Ancestry{Ancestry::Different{}});
  EXPECT_EQ(Ancestry::observe(0, chain.leaf()), unavailableAncestry("processIdentityUnavailable"));
  EXPECT_EQ(Ancestry::observe(chain.top(), -3), unavailableAncestry("processIdentityUnavailable"));
}

// Parents by process id, listed out of chain order: a walk that took the list's order would go astray.
class TableOfParents final : public platform::ProcessTable {
 public:
  std::map<std::int32_t, std::expected<platform::ProcessParentage, int>> parents;
  int reads = 0;

  std::expected<std::vector<std::int32_t>, int> processIDs() override { return std::unexpected(ENOSYS); }
  std::expected<std::string, int> executablePath(std::int32_t) override { return std::unexpected(ENOSYS); }
  std::expected<std::vector<std::string>, platform::ProcessArgumentsFailure> arguments(std::int32_t) override {
    return std::unexpected(platform::ProcessArgumentsFailure{});
  }
  std::expected<platform::ProcessParentage, int> parentage(std::int32_t id) override {
    ++reads;
    const auto found = parents.find(id);
    if (found == parents.end()) return std::unexpected(ESRCH);
    return found->second;
  }
};

TEST(BrowserSourceProcessAncestry, ReportsCyclesFailedReadsAndForeignRecords) {
  TableOfParents table;
  table.parents = {{30, platform::ProcessParentage{30, 10}},
                   {10, platform::ProcessParentage{10, 20}},
                   {20, platform::ProcessParentage{20, 30}},
                   {40, platform::ProcessParentage{40, 50}},
                   {50, std::unexpected(EACCES)},
                   {60, platform::ProcessParentage{61, 1}}};
  EXPECT_EQ(Ancestry::observe(99, 10, table), unavailableAncestry("processAncestryCycle"));
  EXPECT_EQ(Ancestry::observe(30, 10, table), Ancestry{Ancestry::Matches{}});
  EXPECT_EQ(Ancestry::observe(99, 40, table), unavailableAncestry("processAncestryReadFailed", EACCES));
  EXPECT_EQ(Ancestry::observe(99, 70, table), unavailableAncestry("processAncestryReadFailed", ESRCH));
  EXPECT_EQ(Ancestry::observe(99, 60, table), unavailableAncestry("processAncestryReadFailed", 0));
  table.reads = 0;
  EXPECT_EQ(Ancestry::observe(10, 10, table), Ancestry{Ancestry::Matches{}});
  EXPECT_EQ(table.reads, 0);
}

}  // namespace
}  // namespace browser_provider
