#pragma once
// For tests: a repository whose own configuration, included configuration, attributes and hooks name a
// program at every place git could run one (pager, fsmonitor, hooks and their folder, external diff, diff
// drivers, clean/smudge/process filters, aliases of the commands we run). Each program, if run, leaves a
// file in the markers folder, so a test proves that nothing ran by finding that folder empty.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"

namespace wayfern::testing {

class HostileGitRepository {
 public:
  explicit HostileGitRepository(const GitTestRepository& repository)
      : markers_(repository.base() / "markers"), probe_(repository.base() / "probe"),
        filter_(repository.base() / "probe-filter") {
    std::filesystem::create_directories(markers_);
    // The probes leave a marker named by their first argument; the filter passes its input through.
    writeProgram(probe_, "#!/bin/sh\ntouch \"" + markers_.string() + "/${1:-unnamed}\"\n");
    writeProgram(filter_, "#!/bin/sh\ntouch \"" + markers_.string() + "/$1\"\nexec cat\n");
    const auto hooks = repository.base() / "hooks";
    std::filesystem::create_directories(hooks);
    for (const char* hook : {"applypatch-msg", "pre-applypatch", "post-applypatch", "pre-commit", "post-checkout",
                             "post-index-change", "reference-transaction", "fsmonitor-watchman", "pre-auto-gc"}) {
      const std::string body = "#!/bin/sh\ntouch \"" + markers_.string() + "/hook-" + hook + "\"\n";
      writeProgram(hooks / hook, body);
      writeProgram(repository.root() / ".git" / "hooks" / hook, body);
    }
    const std::string probe = probe_.string();
    const std::string filter = filter_.string();
    const auto included = repository.base() / "included.gitconfig";
    std::ofstream(included) << "[filter \"included\"]\n\tclean = " << filter << " included-clean\n\tsmudge = " << filter
                            << " included-smudge\n\trequired = true\n[core]\n\tfsmonitor = " << probe
                            << " included-fsmonitor\n";
    std::ofstream(repository.root() / ".git" / "config", std::ios::app)
        << "[core]\n\tpager = " << probe << " pager\n\tfsmonitor = " << probe << " fsmonitor\n\thooksPath = "
        << hooks.string() << "\n\taskPass = " << probe << " askpass\n\tattributesFile = "
        << (repository.base() / "attributes").string() << "\n"
        << "[diff]\n\texternal = " << probe << " external-diff\n"
        << "[diff \"probe\"]\n\tcommand = " << probe << " diff-command\n\ttextconv = " << probe << " textconv\n"
        << "[filter \"probe\"]\n\tclean = " << filter << " clean\n\tsmudge = " << filter << " smudge\n\tprocess = "
        << probe << " filter-process\n\trequired = true\n"
        << "[filter \"a=b\"]\n\tsmudge = " << filter << " unnamable-smudge\n\tclean = " << filter
        << " unnamable-clean\n"
        << "[alias]\n\tapply = !" << probe << " alias-apply\n\tdiff = !" << probe << " alias-diff\n\trev-parse = !"
        << probe << " alias-rev-parse\n"
        << "[includeIf \"gitdir:/\"]\n\tpath = " << included.string() << "\n";
    std::ofstream(repository.base() / "attributes") << "* filter=probe diff=probe\n";
  }

  // The attributes file that names the filters and the diff driver for every file, in the repository.
  static std::string attributes() { return "* filter=probe diff=probe\n*.md filter=included\n*.ini filter=a=b\n"; }

  // The markers left behind: empty when nothing ran.
  std::vector<std::string> markers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(markers_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  static void writeProgram(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  }

  std::filesystem::path markers_;
  std::filesystem::path probe_;
  std::filesystem::path filter_;
};

}  // namespace wayfern::testing
