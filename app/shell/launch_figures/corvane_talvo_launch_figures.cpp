// Launch figures of the packaged application: from the program's start to its first window mapped and
// to the agent runtime ready, from SIGTERM to the process's exit, and the resident memory once it idles
// (the application alone; the agent runtime and any web engine processes apart). The first launch in
// fresh user folders is shown apart; the measured runs follow it in the same folders, as a user's
// later launches do (its caches, the graphics driver's shader cache among them, are warm). Run it
// under a display and a session bus:
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" corvane_talvo_launch_figures [runs]
// The times come from the lines the application writes on standard error, read through a pipe. The
// baselines, measured in the same session: this program itself, started again to map one bare GTK
// window of the home window's size, from its start to that window mapped (the floor of the launch to the
// window and to the runtime ready), and from SIGTERM to its exit (the floor of the application's exit);
// and the idle memory's floor, a bare program that loads every shared library the application loads and
// shows one window of the home window's size with a warm web view of a blank document (the web engine
// and the libraries, none of the application's own code or data). It ends with where the idle
// application's memory above that floor lies, mapping by mapping.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include "foundation/testing/build_paths.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kLaunchLimit = 60s;
constexpr auto kExitLimit = 30s;
// How long the application is left alone before its memory is read.
constexpr auto kIdleSettling = 3s;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The lines a child writes to a pipe, each with the instant it arrived; read on a thread of its own so
// that the child never blocks on a full pipe.
class LineLog {
 public:
  explicit LineLog(int descriptor) : reader_([this, descriptor] { read(descriptor); }) {}
  ~LineLog() { reader_.join(); }

  // The arrival of the first line containing `text`, waiting at most `limit`.
  std::optional<Clock::time_point> await(const std::string& text, Clock::duration limit) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> found;
    arrived_.wait_for(lock, limit, [&] {
      for (const auto& [at, line] : lines_) {
        if (line.find(text) != std::string::npos) {
          found = at;
          return true;
        }
      }
      return ended_;
    });
    return found;
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& entry : lines_) all += entry.second + "\n";
    return all;
  }

 private:
  void read(int descriptor) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      const auto at = Clock::now();
      pending.append(buffer, static_cast<std::size_t>(count));
      std::lock_guard lock(mutex_);
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        lines_.emplace_back(at, pending.substr(0, end));
        pending.erase(0, end + 1);
      }
      arrived_.notify_all();
    }
    ::close(descriptor);
    std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<Clock::time_point, std::string>> lines_;
  bool ended_ = false;
  std::thread reader_;
};

// Summed over the mappings: VmRSS lags behind by up to 64 pages a thread, several MiB in a process of
// fifty threads.
long residentKibibytes(pid_t process) {
  std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Rss:")) return std::stol(line.substr(4));
  }
  return 0;
}

// Resident KiB by what is mapped: each file by its name (this program's own as "the program"), the heap,
// the stacks, and anonymous memory. `smaps` is a process's /proc/PID/smaps, or a copy of it.
using ResidentByMapping = std::map<std::string, long>;
ResidentByMapping residentByMapping(const std::filesystem::path& smaps, const std::string& program) {
  ResidentByMapping resident;
  std::ifstream mappings(smaps);
  std::string current;
  for (std::string line; std::getline(mappings, line);) {
    unsigned long start = 0;
    unsigned long end = 0;
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s%n", &start, &end, &consumed) == 2 && consumed > 0) {
      std::string name = line.substr(static_cast<std::size_t>(consumed));
      name.erase(0, name.find_first_not_of(' '));
      if (name.empty()) {
        name = "anonymous";
      } else if (name == program) {
        name = "the program";
      } else if (name.starts_with("/")) {
        name = std::filesystem::path(name).filename().string();
      } else if (name.starts_with("[stack")) {
        name = "[stack]";
      }
      current = name;
    } else if (line.starts_with("Rss:")) {
      resident[current] += std::stol(line.substr(4));
    }
  }
  return resident;
}

std::string commandName(pid_t process) {
  std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Every process below `root`.
std::vector<pid_t> descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    children.emplace(parent, std::stoi(name));
  }
  std::vector<pid_t> found;
  std::vector<pid_t> open{root};
  while (!open.empty()) {
    const pid_t next = open.back();
    open.pop_back();
    for (auto [child, end] = children.equal_range(next); child != end; ++child) {
      found.push_back(child->second);
      open.push_back(child->second);
    }
  }
  return found;
}

struct Run {
  double launching = 0;  // the application's start-up began (libraries loaded, GTK up)
  double starting = 0;   // the model started the runtime (services composed)
  double mapped = 0;
  double ready = 0;
  double exit = 0;
  long applicationKiB = 0;
  ResidentByMapping applicationMappings{};
  long runtimeKiB = 0;
  long webEngineKiB = 0;
  int webEngineProcesses = 0;
};

// Starts `path` with its `stream` (standard output or error) into a pipe: the pipe's reading end, or none
// when it could not start. `started`, when given, is read just before the spawn.
std::optional<int> spawnWithPipedStream(pid_t& child, const char* path, char* const argv[], char* const envp[],
                                        int stream, Clock::time_point* started = nullptr) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], stream);
  if (started != nullptr) *started = Clock::now();
  const int spawned = posix_spawn(&child, path, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned != 0) {
    ::close(pipe[0]);
    return std::nullopt;
  }
  return pipe[0];
}

std::optional<Run> measureOnce(const std::filesystem::path& folder) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    environment.push_back(std::string(name) + "=" + (folder / name).string());
  }
  environment.push_back("GDK_BACKEND=x11");
  environment.push_back("LANG=C.UTF-8");
  environment.push_back("CORVANE_TALVO_SERVICE_BASE_URL=http://127.0.0.1:9");
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = foundation::testing::buildPath("CT_PACKAGED_PROGRAM");
  char* argv[] = {program.data(), nullptr};

  pid_t application = 0;
  Clock::time_point started;
  const auto output = spawnWithPipedStream(application, program.c_str(), argv, envp.data(), STDERR_FILENO, &started);
  if (!output) {
    std::cerr << "cannot start " << program << "\n";
    return std::nullopt;
  }
  LineLog log(*output);
  const auto mapped = log.await("home window mapped", kLaunchLimit);
  const auto ready = log.await("agent runtime ready", kLaunchLimit);
  if (!mapped || !ready) {
    std::cerr << "the application did not come up:\n" << log.text();
    ::kill(application, SIGKILL);
    ::waitpid(application, nullptr, 0);
    return std::nullopt;
  }
  // Both come before the window and the runtime.
  const auto launching = log.await("ms: launching", 0s);
  const auto starting = log.await("agent runtime starting", 0s);
  Run run{.launching = launching ? millisecondsBetween(started, *launching) : 0,
          .starting = starting ? millisecondsBetween(started, *starting) : 0,
          .mapped = millisecondsBetween(started, *mapped),
          .ready = millisecondsBetween(started, *ready)};

  std::this_thread::sleep_for(kIdleSettling);
  run.applicationKiB = residentKibibytes(application);
  run.applicationMappings = residentByMapping("/proc/" + std::to_string(application) + "/smaps", program);
  for (const pid_t process : descendants(application)) {
    const std::string name = commandName(process);
    if (name.starts_with("WebKit")) {
      run.webEngineKiB += residentKibibytes(process);
      ++run.webEngineProcesses;
    } else {
      run.runtimeKiB += residentKibibytes(process);
    }
  }

  const auto terminationRequested = Clock::now();
  ::kill(application, SIGTERM);
  int status = 0;
  bool exited = false;
  for (const auto giveUp = terminationRequested + kExitLimit; Clock::now() < giveUp;) {
    if (::waitpid(application, &status, WNOHANG) == application) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  run.exit = millisecondsBetween(terminationRequested, Clock::now());
  if (!exited) {
    std::cerr << "still running after SIGTERM:\n" << log.text();
    ::kill(application, SIGKILL);
    ::waitpid(application, nullptr, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::cerr << "note: the application ended with status " << status << "\n";
  return run;
}

constexpr const char* kBareWindowArgument = "--bare-window";

// The baseline's child: maps one window, says so on standard output and waits for SIGTERM, with the
// renderer the application chooses (cairo: GL off unless the environment says otherwise).
int mapBareWindow() {
  if (!g_getenv("GSK_RENDERER") && !g_getenv("GDK_DEBUG")) g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  GtkApplication* application = gtk_application_new("ai.corvane.talvo.launch-figures", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(+[](GtkApplication* app, gpointer) {
                     GtkWidget* window = gtk_application_window_new(app);
                     gtk_window_set_default_size(GTK_WINDOW(window), 960, 875);
                     gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("Corvane Talvo"));
                     g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer) {
                                        std::fputs("bare window mapped\n", stdout);
                                        std::fflush(stdout);
                                      }),
                                      nullptr);
                     gtk_window_present(GTK_WINDOW(window));
                   }),
                   nullptr);
  const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
  g_object_unref(application);
  return status == 0 ? 1 : status;  // reached only when the application ended on its own
}

// The baseline's figures: milliseconds from starting this program again as the baseline's child to its
// window mapped and from SIGTERM to its exit, and the child's peak resident memory (GTK, its fonts and
// the display connection with one window).
struct BareWindow {
  double milliseconds = 0;
  double exitMilliseconds = 0;
  double residentKiB = 0;
};

// None when the child failed.
std::optional<BareWindow> measureBareWindow(const char* self) {
  std::string program = self;
  std::string argument = kBareWindowArgument;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  Clock::time_point started;
  const auto output = spawnWithPipedStream(child, "/proc/self/exe", argv, environ, STDOUT_FILENO, &started);
  if (!output) return std::nullopt;
  LineLog log(*output);
  const auto mapped = log.await("bare window mapped", kLaunchLimit);
  const auto terminationRequested = Clock::now();
  ::kill(child, mapped ? SIGTERM : SIGKILL);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !mapped) return std::nullopt;
  // SIGTERM's default action ends it: the floor of an exit, with no handler of its own.
  const double exitMilliseconds = millisecondsBetween(terminationRequested, Clock::now());
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) return std::nullopt;
  return BareWindow{millisecondsBetween(started, *mapped), exitMilliseconds, static_cast<double>(usage.ru_maxrss)};
}

struct Floor {
  double residentKiB = 0;
  ResidentByMapping mappings;
};

// The floor's own resident memory (it prints its own and its web process's resident and proportional
// MiB, and copies its mappings into `folder`); none when it failed.
std::optional<Floor> measureFloor(const std::filesystem::path& folder) {
  std::string program = foundation::testing::buildPath("CT_IDLE_APPLICATION_FLOOR");
  std::string size = "960x875";  // the home window's
  std::string mappings = (folder / "floor-smaps").string();
  char* argv[] = {program.data(), size.data(), mappings.data(), nullptr};
  pid_t child = 0;
  const auto output = spawnWithPipedStream(child, program.c_str(), argv, environ, STDOUT_FILENO);
  if (!output) return std::nullopt;
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = ::read(*output, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(*output);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  double residentMiB = 0;
  if (std::sscanf(text.c_str(), "%lf", &residentMiB) != 1) return std::nullopt;
  Floor floor{residentMiB * 1024.0, residentByMapping(mappings, program)};
  std::filesystem::remove(mappings);
  return floor;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Where the idle application's memory above its floor lies: the medians of each mapping's resident MiB
// in both, the largest differences first.
void printGapByMapping(const std::vector<Run>& runs, const std::vector<ResidentByMapping>& floors) {
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> byName;
  for (const auto& run : runs) {
    for (const auto& [name, kibibytes] : run.applicationMappings) byName[name].first.push_back(kibibytes / 1024.0);
  }
  for (const auto& floor : floors) {
    for (const auto& [name, kibibytes] : floor) byName[name].second.push_back(kibibytes / 1024.0);
  }
  struct Row {
    std::string name;
    double application = 0;
    double floor = 0;
  };
  std::vector<Row> rows;
  Row rest{"the rest"};
  for (auto& [name, values] : byName) {
    // A mapping missing from a run is none of its memory.
    values.first.resize(runs.size(), 0);
    values.second.resize(floors.size(), 0);
    Row row{name, median(values.first), median(values.second)};
    if (std::abs(row.application - row.floor) >= 0.5) {
      rows.push_back(row);
    } else {
      rest.application += row.application;
      rest.floor += row.floor;
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
    return left.application - left.floor > right.application - right.floor;
  });
  rows.push_back(rest);
  std::printf(
      "the idle application above its floor by mapping (median resident MiB: application, floor, difference):\n");
  for (const Row& row : rows) {
    std::printf("  %-40s %7.2f %7.2f %+7.2f\n", row.name.c_str(), row.application, row.floor,
                row.application - row.floor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kBareWindowArgument) return mapBareWindow();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    std::cerr << "needs a display and a session bus: run it under dbus-run-session and xvfb-run\n";
    return 2;
  }
  // The baselines first, so that they too start the session's accessibility bus as a first client does;
  // then one bare window and one floor before each measured launch, so that all meet the same load.
  std::vector<double> bare;
  std::vector<double> bareExit;
  std::vector<double> bareKiB;
  std::vector<double> floorKiB;
  std::vector<ResidentByMapping> floorMappings;
  char pattern[] = "/tmp/corvane-talvo-figures-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::filesystem::path folder(pattern);
  const auto measureBaseline = [&] {
    const auto measured = measureBareWindow(argv[0]);
    if (!measured) {
      std::cerr << "the bare GTK window was not mapped\n";
      return false;
    }
    auto floor = measureFloor(folder);
    if (!floor) {
      std::cerr << "the idle memory's floor (a blank web view with the application's libraries) failed\n";
      return false;
    }
    bare.push_back(measured->milliseconds);
    bareExit.push_back(measured->exitMilliseconds);
    bareKiB.push_back(measured->residentKiB);
    floorKiB.push_back(floor->residentKiB);
    floorMappings.push_back(std::move(floor->mappings));
    return true;
  };
  const auto failed = [&] {
    std::filesystem::remove_all(folder);
    return 1;
  };
  if (!measureBaseline()) return failed();
  std::vector<Run> measured;
  for (int index = 0; index <= runs; ++index) {
    if (index > 1 && !measureBaseline()) return failed();
    auto run = measureOnce(folder);
    if (!run) return failed();
    const std::string name = index == 0 ? "first launch" : "run " + std::to_string(index);
    std::printf("%s: start-up began %.0f ms, runtime starting %.0f ms, window mapped %.0f ms, runtime ready %.0f ms, "
                "SIGTERM to exit %.0f ms, idle memory %.1f MiB (agent runtime %.1f MiB, %d web engine processes %.1f MiB)\n",
                name.c_str(), run->launching, run->starting, run->mapped, run->ready, run->exit, run->applicationKiB / 1024.0, run->runtimeKiB / 1024.0,
                run->webEngineProcesses, run->webEngineKiB / 1024.0);
    if (index > 0) measured.push_back(*run);
  }
  std::filesystem::remove_all(folder);
  const auto medianOf = [&](auto field) {
    std::vector<double> values;
    for (const auto& run : measured) values.push_back(static_cast<double>(run.*field));
    return median(values);
  };
  std::printf("median of %d: window mapped %.0f ms (goal 600), runtime ready %.0f ms (goal 1000), exit %.0f ms "
              "(goal 1000), idle memory %.1f MiB\n",
              runs, medianOf(&Run::mapped), medianOf(&Run::ready), medianOf(&Run::exit),
              medianOf(&Run::applicationKiB) / 1024.0);
  std::printf("baseline, a bare GTK window mapped: median %.0f ms; the application's window takes %.2f times that\n",
              median(bare), medianOf(&Run::mapped) / median(bare));
  std::printf("baseline's peak resident memory: median %.1f MiB\n", median(bareKiB) / 1024.0);
  std::printf("baseline, SIGTERM to the bare GTK window's exit: median %.1f ms\n", median(bareExit));
  const double idleMiB = medianOf(&Run::applicationKiB) / 1024.0;
  const double floorMiB = median(floorKiB) / 1024.0;
  std::printf("idle memory's floor, the application's libraries with a warm blank web view: median %.1f MiB; "
              "the idle application is %.1f MiB above it\n",
              floorMiB, idleMiB - floorMiB);
  printGapByMapping(measured, floorMappings);
  // The lines that begin with "figure" are what `./dev bench` reads its verdicts from.
  std::printf("figure LaunchFigures window_mapped_ms %.1f\nfigure LaunchFigures runtime_ready_ms %.1f\n"
              "figure LaunchFigures exit_ms %.1f\nfigure LaunchFigures idle_MiB %.2f\n"
              "figure LaunchFigures bare_window_ms %.1f\nfigure LaunchFigures bare_window_MiB %.2f\n"
              "figure LaunchFigures bare_window_exit_ms %.1f\n"
              "figure LaunchFigures floor_MiB %.2f\nfigure LaunchFigures idle_above_floor_MiB %.2f\n",
              medianOf(&Run::mapped), medianOf(&Run::ready), medianOf(&Run::exit), idleMiB, median(bare),
              median(bareKiB) / 1024.0, median(bareExit), floorMiB, idleMiB - floorMiB);
  return 0;
}
