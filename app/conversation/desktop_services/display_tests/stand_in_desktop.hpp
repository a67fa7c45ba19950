#pragma once
// For the desktop-service tests: a desktop of the test's own, made before the process first asks GIO
// about applications (GIO reads the folders once). Its data and configuration folders hold desktop
// entries whose program is the stand-in desktop application, each reporting what it was started with
// into a file of its own, and the default choices of mimeapps.list; the system's applications are out
// of sight, its MIME database is not. One per test program, for its whole run.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

class StandInDesktop {
 public:
  // The application that opens https addresses.
  static constexpr std::string_view kBrowser = "stand-in-browser";
  // The application that opens folders.
  static constexpr std::string_view kFolderViewer = "stand-in-folders";
  // The default application of plain text, and two more that open it.
  static constexpr std::string_view kTextEditor = "stand-in-editor";
  static constexpr std::string_view kCodeEditor = "code";
  static constexpr std::string_view kOtherEditor = "stand-in-other-editor";

  static StandInDesktop& shared() {
    static StandInDesktop desktop;
    return desktop;
  }

  // Where the application `name` reports its start.
  std::filesystem::path reportOf(std::string_view name) const { return reports_ / (std::string(name) + ".report"); }
  void forgetReport(std::string_view name) const { std::filesystem::remove(reportOf(name)); }
  // The arguments of the application's last start (one a line), or empty when it did not start in time.
  std::string awaitReport(std::string_view name) const {
    const auto report = reportOf(name);
    if (!foundation::testing::waitForFileContaining(report, "end\n", foundation::testing::kWaitLimit)) return {};
    return foundation::testing::readTestFile(report);
  }

 private:
  StandInDesktop() {
    const auto& root = directory_.path();
    reports_ = root / "reports";
    std::filesystem::create_directories(reports_);
    std::filesystem::create_directories(root / "system");
    // Content types still come from the system's MIME database; its applications stay out of sight.
    std::filesystem::create_directory_symlink("/usr/share/mime", root / "system" / "mime");
    addApplication(kBrowser, "x-scheme-handler/https;", "%u");
    addApplication(kFolderViewer, "inode/directory;", "%u");
    addApplication(kTextEditor, "text/plain;", "%f");
    addApplication(kCodeEditor, "text/plain;", "%U");
    addApplication(kOtherEditor, "text/plain;", "%f");
    foundation::testing::writeTestFile(root / "config" / "mimeapps.list",
                                       "[Default Applications]\nx-scheme-handler/https=" + std::string(kBrowser) +
                                           ".desktop\ninode/directory=" + std::string(kFolderViewer) + ".desktop\ntext/plain=" +
                                           std::string(kTextEditor) + ".desktop\n" +
                                           // This launcher lists an application for a type once it is associated.
                                           "[Added Associations]\ntext/plain=" + std::string(kTextEditor) + ".desktop;" +
                                           std::string(kCodeEditor) + ".desktop;" + std::string(kOtherEditor) +
                                           ".desktop;\n");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
  }

  void addApplication(std::string_view name, std::string_view mimeTypes, std::string_view fieldCodes) {
    const auto& program = foundation::testing::buildPath("STAND_IN_DESKTOP_APPLICATION_PATH");
    foundation::testing::writeTestFile(
        directory_.path() / "data" / "applications" / (std::string(name) + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + program + " " +
            reportOf(name).string() + " " + std::string(fieldCodes) + "\nMimeType=" + std::string(mimeTypes) + "\n");
  }

  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path reports_;
};

}  // namespace wayfern::testing
