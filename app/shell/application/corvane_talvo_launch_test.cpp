// The packaged program under a virtual display and a private session bus: it maps its home window,
// starts the stand-in agent runtime, hands a second instance's URL to the first, and on SIGTERM shuts
// down in order, leaving no runtime process and the runtime home free. Prints the launch and
// shut-down times and the idle memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

extern char** environ;

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;

class CorvaneTalvoLaunchTest : public ::testing::Test {
 protected:
  ~CorvaneTalvoLaunchTest() override {
    for (pid_t process : started_) {
      if (::waitpid(process, nullptr, WNOHANG) == 0) {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
      }
    }
  }

  // Starts the packaged program with `arguments`; its standard error goes to `log`. With `ownGroup` it
  // leads a process group of its own, as a shell's foreground job does.
  pid_t launch(const std::filesystem::path& log, std::vector<std::string> arguments = {}, bool ownGroup = false) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      environment.push_back(std::string(name) + "=" + (directory_.path() / name).string());
    }
    environment.push_back("GDK_BACKEND=x11");
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("CORVANE_TALVO_SERVICE_BASE_URL=http://127.0.0.1:9");
    arguments.insert(arguments.begin(), foundation::testing::buildPath("CT_PACKAGED_PROGRAM"));
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t process = 0;
    const int spawned = posix_spawn(&process, foundation::testing::buildPath("CT_PACKAGED_PROGRAM").c_str(), &actions,
                                    &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start the program");
    started_.push_back(process);
    return process;
  }

  // Waits for a log line matching `pattern`; the text of its first group (or the whole match).
  static std::optional<std::string> awaitLine(const std::filesystem::path& log, const std::string& pattern,
                                              Clock::duration limit = 20s) {
    const std::regex expression(pattern);
    for (const auto giveUp = Clock::now() + limit; Clock::now() < giveUp; std::this_thread::sleep_for(10ms)) {
      const std::string text = std::filesystem::exists(log) ? readTestFile(log) : "";
      std::smatch match;
      if (std::regex_search(text, match, expression)) return match[match.size() > 1 ? 1 : 0].str();
    }
    return std::nullopt;
  }

  static std::optional<int> awaitExit(pid_t process, Clock::duration limit) {
    for (const auto giveUp = Clock::now() + limit; Clock::now() < giveUp; std::this_thread::sleep_for(5ms)) {
      int status = 0;
      if (::waitpid(process, &status, WNOHANG) == process) return status;
    }
    return std::nullopt;
  }

  static long residentKibibytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
  }

  // Whether the display shows a viewable top-level window with this exact title.
  static bool windowViewable(const std::string& title) {
    const std::string command = "xwininfo -name '" + title + "' 2>/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return false;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
    ::pclose(output);
    return text.find("Map State: IsViewable") != std::string::npos;
  }

  TemporaryDirectory directory_;
  std::vector<pid_t> started_;
};

TEST_F(CorvaneTalvoLaunchTest, ShowsHomeStartsTheRuntimeAndShutsDownInOrderOnSigterm) {
  const auto log = directory_.path() / "first.log";
  const pid_t application = launch(log);

  // The program stamps its events with the milliseconds since it started.
  const auto mapped = awaitLine(log, R"((\d+) ms: home window mapped)");
  ASSERT_TRUE(mapped) << readTestFile(log);
  const auto readyAt = awaitLine(log, R"((\d+) ms: agent runtime ready)");
  const auto ready = awaitLine(log, R"(agent runtime ready\(process: (\d+)\))");
  ASSERT_TRUE(ready && readyAt) << readTestFile(log);
  const pid_t runtime = std::stoi(*ready);
  EXPECT_TRUE(windowViewable("Corvane Talvo")) << "the home window is not viewable on the display";
  EXPECT_EQ(::kill(runtime, 0), 0) << "the runtime process does not run";
  // The renderer chosen for the application's own windows is not handed down to the programs it starts.
  const std::string runtimeEnvironment = readTestFile("/proc/" + std::to_string(runtime) + "/environ");
  EXPECT_EQ(runtimeEnvironment.find("GDK_DEBUG="), std::string::npos);

  // A second instance hands its URL to the first and ends; the first keeps running.
  const pid_t second = launch(directory_.path() / "second.log", {"corvane-talvo://auth/native-callback?state=x"});
  const auto secondStatus = awaitExit(second, 10s);
  ASSERT_TRUE(secondStatus);
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << readTestFile(directory_.path() / "second.log");
  EXPECT_FALSE(awaitLine(directory_.path() / "second.log", "home window mapped", 100ms)) << "the second instance opened windows";
  EXPECT_EQ(::waitpid(application, nullptr, WNOHANG), 0) << "the first instance ended";

  std::this_thread::sleep_for(1s);
  const long idleKibibytes = residentKibibytes(application);

  // Two requests: one shut-down, one exit.
  const auto terminationRequested = Clock::now();
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitExit(application, 10s);
  ASSERT_TRUE(status) << "still running after SIGTERM:\n" << readTestFile(log);
  const auto exited = Clock::now();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);

  const auto text = readTestFile(log);
  const auto requested = text.find("termination requested");
  const auto stopped = text.find("agent runtime stopped");
  const auto terminated = text.find("terminated\n");
  EXPECT_NE(requested, std::string::npos);
  EXPECT_EQ(text.find("termination requested", requested + 1), std::string::npos) << "a second shut-down ran";
  EXPECT_TRUE(requested < stopped && stopped < terminated) << text;
  EXPECT_NE(::kill(runtime, 0), 0) << "the runtime process outlived the application";
  const auto home = directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "AgentRuntime" / "VadedHome";
  MacOSVadedAppServerOwnership ownership(home);
  EXPECT_TRUE(ownership.acquireLock()) << "the runtime home is still locked";
  ownership.release();

  const auto milliseconds = [](Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  };
  std::cout << "launch to home window mapped: " << *mapped << " ms\n"
            << "launch to agent runtime ready: " << *readyAt << " ms\n"
            << "SIGTERM to exit: " << milliseconds(exited - terminationRequested) << " ms\n"
            << "idle resident memory: " << idleKibibytes / 1024 << " MiB\n";
}

TEST_F(CorvaneTalvoLaunchTest, NewTaskOpensTheConversationWindowWithItsHistory) {
  // The stand-in runtime lists two threads.
  foundation::testing::writeTestFile(directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "AgentRuntime" / "VadedHome" / "stand-in" / "scenario.json",
                R"({"rules": [{"on": "request", "method": "thread/list", "do": [{"op": "respond", "result": {"data": [
                    {"id": "t1", "cwd": "/home/user", "name": "First", "preview": "", "recencyAt": 20, "status": {"type": "idle"}},
                    {"id": "t2", "cwd": "/home/user", "name": "Second", "preview": "", "recencyAt": 10, "status": {"type": "idle"}}],
                    "nextCursor": null}}]}]})");
  const auto log = directory_.path() / "new-task.log";
  const pid_t application = launch(log);
  ASSERT_TRUE(awaitLine(log, R"(agent runtime ready\(process: (\d+)\))")) << readTestFile(log);
  // The menu's New Task, as another program on the session bus activates it.
  ASSERT_EQ(std::system("gdbus call --session --dest ai.corvane.talvo --object-path /ai/corvane/talvo "
                        "--method org.gtk.Actions.Activate new-task '[]' '{}' >/dev/null"),
            0);
  const auto shown = awaitLine(log, R"(conversation window mapped)");
  ASSERT_TRUE(shown) << readTestFile(log);
  EXPECT_TRUE(windowViewable("Conversation"));
  EXPECT_TRUE(awaitLine(log, R"(conversation history: 2 threads)")) << readTestFile(log);
  ASSERT_EQ(std::system("gdbus call --session --dest ai.corvane.talvo --object-path /ai/corvane/talvo "
                        "--method org.gtk.Actions.Activate show-home '[]' '{}' >/dev/null"),
            0);
  // Both commands reached the analytics store the launch configured, with the command surface.
  const auto events = directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "Analytics" / "events.jsonl";
  for (const char* name : {"task_new_clicked", "home_open_clicked"}) {
    EXPECT_TRUE(awaitLine(events, std::string(R"("name":")") + name + R"(","parameters":\{[^}]*"surface":"app_command")", 5s))
        << name << " is not among the stored events";
  }
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  // The runtime stops before the next test starts one of its own.
  const auto status = awaitExit(application, 10s);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
}

// Ctrl-C in a terminal signals the whole foreground group at once. The runtime leads a group of its
// own, so only the application gets the signal and stops the runtime in order.
TEST_F(CorvaneTalvoLaunchTest, AnInterruptToTheApplicationsGroupStopsTheRuntimeInOrder) {
  const auto log = directory_.path() / "group.log";
  const pid_t application = launch(log, {}, true);
  const auto ready = awaitLine(log, R"(agent runtime ready\(process: (\d+)\))");
  ASSERT_TRUE(ready) << readTestFile(log);
  const pid_t runtime = std::stoi(*ready);
  ASSERT_EQ(::getpgid(application), application);
  EXPECT_EQ(::getpgid(runtime), runtime) << "the runtime is in the application's process group";

  ASSERT_EQ(::kill(-application, SIGINT), 0);
  const auto status = awaitExit(application, 10s);
  ASSERT_TRUE(status) << "still running after SIGINT:\n" << readTestFile(log);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);

  const auto text = readTestFile(log);
  const auto requested = text.find("termination requested");
  const auto stopping = text.find("agent runtime stopping");
  const auto stopped = text.find("agent runtime stopped");
  ASSERT_NE(requested, std::string::npos) << text;
  EXPECT_TRUE(requested < stopping && stopping < stopped && stopped != std::string::npos) << text;
  // A start refused while another test's runtime was found (tests run side by side) is retried; what
  // matters is that the runtime, once ready, ran until the application stopped it.
  EXPECT_EQ(text.find("agent runtime failed", text.find("agent runtime ready")), std::string::npos)
      << "the runtime ended before its stop:\n" << text;
  EXPECT_NE(::kill(runtime, 0), 0) << "the runtime process outlived the application";
}

// The README's list of services composed unavailable, in its order: the backticked names of each item.
std::vector<std::string> servicesTheReadmeListsUnavailable() {
  const auto readme = foundation::testing::buildPath("CT_README");
  const std::string text = readTestFile(readme);
  const auto begin = text.find("## Services composed unavailable");
  if (begin == std::string::npos) throw std::runtime_error("the README has no list of unavailable services");
  const auto end = text.find("\n## ", begin + 1);
  std::istringstream section(text.substr(begin, end - begin));
  std::vector<std::string> names;
  const std::regex name("`([A-Za-z]+)`");
  for (std::string line; std::getline(section, line);) {
    if (!line.starts_with("- ")) continue;
    const std::string item = line.substr(0, line.find(" ("));
    for (std::sregex_iterator match(item.begin(), item.end(), name), last; match != last; ++match) {
      names.push_back((*match)[1].str());
    }
  }
  return names;
}

TEST_F(CorvaneTalvoLaunchTest, TheServicesItComposesUnavailableAreTheOnesTheReadmeLists) {
  const auto log = directory_.path() / "services.log";
  const pid_t application = launch(log);
  ASSERT_TRUE(awaitLine(log, R"(agent runtime ready)")) << readTestFile(log);
  const std::string text = readTestFile(log);
  std::vector<std::string> printed;
  const std::regex unavailable(R"(ms: unavailable: ([A-Za-z]+) \()");
  for (std::sregex_iterator match(text.begin(), text.end(), unavailable), last; match != last; ++match) {
    printed.push_back((*match)[1].str());
  }
  EXPECT_EQ(printed, servicesTheReadmeListsUnavailable()) << text;
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitExit(application, 10s);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
}

}  // namespace
}  // namespace wayfern
