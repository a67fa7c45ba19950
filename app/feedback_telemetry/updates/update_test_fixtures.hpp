#pragma once
// Fixture install trees for the update tests: a package whose program is a shell script, and the new
// build packed as the maker packs it, whose program records that it started.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "app/feedback_telemetry/updates/update_install_tree.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace wayfern::update_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr const char* kProgram = "Contents/MacOS/corvane-talvo";

inline void writeProgram(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A package tree of the new build packed as the maker packs it; its program records its start.
inline std::string packedNewBuild(const fs::path& scratch) {
  const fs::path tree = scratch / "new-build";
  writeProgram(tree / kProgram, "echo \"build 101 started\" > \"$(dirname \"$0\")/../../relaunched\"");
  fs::create_directories(tree / "Contents/Resources");
  std::ofstream(tree / "Contents/Info.json") << "{\"CFBundleVersion\": \"101\"}\n";
  const fs::path archive = scratch / "new-build.tar.gz";
  auto tar = platform::ChildProcess::spawn(
      platform::ExecutableFile("/usr/bin/tar"),
      {"--create", "--gzip", "--file", archive.string(), "--directory", tree.string(), "."}, {"PATH=/usr/bin:/bin"});
  EXPECT_TRUE(tar.has_value());
  const auto ended = tar->waitForExit(30s);
  EXPECT_TRUE(ended && *ended && (*ended)->status == 0);
  return readFile(archive);
}

// Ends the process the relaunch waits for and expects the new build's program to start soon after.
inline void expectRelaunchAfterTheEndOf(platform::ChildProcess& oldProcess, const UpdateInstallTree& tree) {
  ASSERT_TRUE(oldProcess.sendSignal(SIGTERM).has_value());
  ASSERT_TRUE(oldProcess.waitForExit(foundation::testing::kWaitLimit).has_value());
  const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
  while (!fs::exists(tree.root / "relaunched") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(readFile(tree.root / "relaunched"), "build 101 started\n");
}

}  // namespace wayfern::update_testing
