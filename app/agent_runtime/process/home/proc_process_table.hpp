#pragma once
// The process table read from the proc file system: /proc/<pid>/status for the effective user and the
// state, /proc/<pid>/comm for the short name, /proc/<pid>/environ for the environment.
#include <filesystem>

#include "app/agent_runtime/process/home/process_table.hpp"

namespace wayfern {

class ProcProcessTable final : public ProcessTable {
 public:
  // `procRoot` is "/proc" except in tests that lay out a proc tree of their own.
  explicit ProcProcessTable(std::filesystem::path procRoot = "/proc");

  std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> processesOfUser(
      uid_t effectiveUser) const override;
  // Reads at most the system's argument limit (an exec cannot pass more); a larger block is unreadable.
  std::expected<std::string, EnvironmentBlockUnavailable> environmentBlock(pid_t process) const override;

 private:
  std::filesystem::path procRoot_;
};

}  // namespace wayfern
