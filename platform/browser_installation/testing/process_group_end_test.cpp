#include "platform/browser_installation/testing/process_group_end.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/eventually.hpp"
#include "platform/browser_installation/testing/process_group_child.hpp"

namespace platform::testing {
namespace {

// A process whose main thread has ended while another thread sleeps on: the way a killed browser's main
// thread reads as a zombie while its other threads still end and hold its files.
constexpr const char* kMainThreadEndsFirst =
    "import ctypes, threading, time\n"
    "threading.Thread(target=lambda: time.sleep(600)).start()\n"
    "ctypes.CDLL(None).pthread_exit(None)\n";

bool mainThreadEnded(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(file, line) || line.rfind(')') == std::string::npos) return false;
  return line.substr(line.rfind(')') + 2, 1) == "Z";
}

TEST(ProcessGroupEnd, AGroupRunsUntilTheLastThreadOfItsProcessesHasEnded) {
  const ProcessGroupChild child({"/usr/bin/python3", "-c", kMainThreadEndsFirst});
  ASSERT_GT(child.process(), 0);
  ASSERT_TRUE(foundation::testing::eventually([&] { return mainThreadEnded(child.process()); }));
  EXPECT_TRUE(processGroupRuns(child.process())) << "a thread of the process still runs";
  EXPECT_TRUE(endProcessGroup(child.process()));
  EXPECT_FALSE(processGroupRuns(child.process()));
}

}  // namespace
}  // namespace platform::testing
