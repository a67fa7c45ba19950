#pragma once
// The pyatspi walk of a window (bench/pyatspi_tree_walk.py) in a benchmark's desktop session, asked for
// one whole walk at a time: the baseline the accessibility benchmarks compare their reads with.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

namespace wayfern::bench {

class PyatspiTreeWalk {
 public:
  // Walks the window titled `title` of the process; a walk that cannot start ends the benchmark.
  static PyatspiTreeWalk start(const std::vector<std::string>& sessionEnvironment, std::int32_t processID,
                               const std::string& title) {
    auto child = platform::ChildProcess::spawn(
        platform::ExecutableFile("/usr/bin/python3"),
        {foundation::testing::buildPath("PYATSPI_TREE_WALK_SCRIPT"), std::to_string(processID), title},
        sessionEnvironment, platform::ProcessGroup::own);
    if (!child) failed("cannot start the pyatspi walk: " + child.error().describe());
    PyatspiTreeWalk walk(std::move(*child));
    const auto ready = walk.output_.readLine(std::chrono::seconds(30));
    if (ready != "ready") {
      failed("the pyatspi walk did not start (is python3-pyatspi installed?): " + ready.value_or("(no answer)"));
    }
    return walk;
  }
  PyatspiTreeWalk(PyatspiTreeWalk&&) = default;
  ~PyatspiTreeWalk() {
    child_.closeStandardInput();
    if (const auto ended = child_.waitForExit(std::chrono::seconds(5)); !ended || !*ended) {
      child_.sendSignal(SIGKILL);
      child_.waitForExit(std::chrono::seconds(5));
    }
  }

  struct Walked {
    std::size_t elements = 0;
    double microseconds = 0;
  };
  // One whole walk, as the script timed it.
  Walked walk() {
    constexpr std::string_view line = "walk\n";
    if (::write(child_.standardInput(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      failed("the pyatspi walk no longer reads its input");
    }
    const auto answer = output_.readLine(std::chrono::seconds(60));
    Walked walked;
    if (!answer || std::sscanf(answer->c_str(), "walked %zu %lf", &walked.elements, &walked.microseconds) != 2) {
      failed("the pyatspi walk answered " + answer.value_or("nothing"));
    }
    return walked;
  }

 private:
  explicit PyatspiTreeWalk(platform::ChildProcess child) : child_(std::move(child)), output_(child_.standardOutput()) {}
  [[noreturn]] static void failed(const std::string& what) {
    std::cerr << "pyatspi walk: " << what << "\n";
    std::abort();
  }

  platform::ChildProcess child_;
  foundation::testing::PipeReader output_;
};

}  // namespace wayfern::bench
