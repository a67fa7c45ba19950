#include "app/agent_tools/office_tools/assembly/office_tools_plugin_assembly.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <functional>

#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::testing::readTestFile;

// A stand-in runtime below a folder whose name holds a quote, and a staging directory for the plugin.
class OfficeToolsPluginAssemblyTest : public ::testing::Test {
 protected:
  OfficeToolsPluginAssemblyTest() : package_(office_tools_testing::buildStandInPackage(workspace())) {
    fs::create_directories(staging());
  }

  fs::path workspace() const { return directory_.path() / "it's here"; }
  fs::path runtimeRoot() const { return workspace() / "package-tree" / officeToolsRuntimeDirectoryName(); }
  fs::path staging() const { return directory_.path() / ".staging-test"; }
  fs::path plugin() const { return staging() / "plugin"; }

  OfficeToolsPluginAssembly::Assembled assemble(const fs::path& fontFolder = "/home/user/.local/share/fonts") {
    OfficeToolsPluginAssembly assembly(io_.get_executor(), clock_, blocking_, {package_.resources, fontFolder},
                                       package_.settings);
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(
        io_.get_executor(), assembly.assemblePlugin({runtimeRoot(), directory_.path() / "unused"}, plugin()));
    return foundation::testing::waitOnIoContext(io_, std::move(result), 60s, "the plugin assembly");
  }
  // The runtime's output when the plugin's launcher is started as `plugin/bin/office-tools` from the
  // staging directory with FONTCONFIG_FILE set to `fontConfiguration`.
  std::string launch(const std::string& fontConfiguration) {
    const fs::path output = directory_.path() / "launch.out";
    auto child = platform::ChildProcess::spawn(
        "/bin/sh",
        {"-c", R"(cd "$1" && FONTCONFIG_FILE="$2" plugin/bin/office-tools 'a b' "c'd" > "$3")", "sh",
         staging().string(), fontConfiguration, output.string()},
        {"PATH=/usr/bin:/bin"});
    EXPECT_TRUE(child);
    EXPECT_EQ(child->waitForExit(kWaitLimit).value(),
              (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
    return readTestFile(output);
  }

  foundation::testing::TemporaryDirectory directory_;
  office_tools_testing::StandInPackage package_;
  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
};

TEST_F(OfficeToolsPluginAssemblyTest, PluginHoldsItsLauncherFontsSkillsDesignsAndRuntimeRecord) {
  const auto assembled = assemble("/home/u&<me>/fonts");
  ASSERT_TRUE(assembled) << assembled.error().text();

  std::string quotedRuntime = (runtimeRoot() / "bin/office-tools").string();
  quotedRuntime.replace(quotedRuntime.find("it's"), 4, "it'\\''s");
  EXPECT_EQ(readTestFile(plugin() / "bin/office-tools"),
            "#!/bin/sh\n"
            "plugin_root=$(CDPATH= cd -- \"$(dirname -- \"$0\")/..\" && pwd) || exit 1\n"
            "export FONTCONFIG_FILE=\"${FONTCONFIG_FILE:-$plugin_root/fontconfig/fonts.conf}\"\n"
            "exec '" +
                quotedRuntime + "' \"$@\"\n");
  EXPECT_EQ(foundation::testing::permissionBits(plugin() / "bin/office-tools"), 0755u);
  EXPECT_EQ(launch(""), "FONTCONFIG_FILE=" + (plugin() / "fontconfig/fonts.conf").string() + "\n[a b]\n[c'd]\n");
  EXPECT_EQ(launch("/etc/custom.conf"), "FONTCONFIG_FILE=/etc/custom.conf\n[a b]\n[c'd]\n");

  EXPECT_EQ(
      readTestFile(plugin() / "fontconfig/fonts.conf"),
      "<fontconfig><dir>/home/u&amp;&lt;me&gt;/fonts</dir><dir>/home/u&amp;&lt;me&gt;/fonts/x</dir></fontconfig>\n");
  EXPECT_EQ(readTestFile(plugin() / "skills/documents/upstream-guidance.md"), "upstream guidance of documents\n");
  EXPECT_EQ(readTestFile(plugin() / "skills/documents/SKILL.md"), "guidance OfficeDocumentsSkill\n");
  for (const char* file :
       {"skills/documents/SKILL.md", "skills/documents/scripts/office_document_design.py",
        "skills/spreadsheets/examples/office_sheet_design.mjs", "skills/presentations/examples/office_charts.py",
        "skills/documents/scripts/office_themes.json"}) {
    EXPECT_EQ(foundation::testing::permissionBits(plugin() / file), 0644u) << file;
  }
  EXPECT_TRUE(fs::is_regular_file(plugin() / "design/OfficeDezuzorad.tar.txt"));
  EXPECT_TRUE(fs::is_regular_file(plugin() / "design/ZoduvoRuzazeraz.tar.txt"));
  EXPECT_TRUE(fs::is_regular_file(plugin() / ".agents/plugins/marketplace.json"));
  EXPECT_TRUE(fs::is_regular_file(plugin() / "provenance"));

  EXPECT_EQ(readTestFile(plugin() / "plugin.json"), R"({"name":"office-tools","version":"0.2.1-app.10"})");
  EXPECT_EQ(readTestFile(plugin() / "package.json"),
            R"({"name":"office-tools","repository":"a\/b","version":"0.2.1-app.10"})");
  EXPECT_EQ(readTestFile(plugin() / ".vaded-plugin/plugin.json"),
            R"({"name":"office-tools","version":"0.2.1-app.10"})");
  std::string escapedRoot = runtimeRoot().string();
  for (std::size_t at = 0; (at = escapedRoot.find('/', at)) != std::string::npos; at += 2) escapedRoot.insert(at, "\\");
  EXPECT_EQ(readTestFile(plugin() / "shared-runtime.json"),
            "{\"archiveSHA256\":\"" + package_.settings.archiveSHA256 + "\",\"manifestSHA256\":\"" +
                package_.settings.manifestSHA256 + "\",\"pluginVersion\":\"0.2.1-app.10\",\"runtimeRoot\":\"" +
                escapedRoot + "\",\"version\":\"0.2.1\"}");
  // Nothing of the tar runs is left beside the plugin.
  EXPECT_EQ(std::distance(fs::directory_iterator(staging()), fs::directory_iterator()), 1);
}

TEST_F(OfficeToolsPluginAssemblyTest, MissingOrChangedInputsFailWithWhatWasWrong) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& runtime, const fs::path& resources)> spoil;
    std::string path;  // of the integrity failure; empty for a platform error
    std::string reason;
    const char* absent;  // what the assembly never reached
  };
  const std::vector<Case> cases = {
      {"skeleton without provenance",
       [](const fs::path& runtime, const fs::path&) { fs::remove(runtime / "provenance"); }, "", "provenance", "bin"},
      {"skill without SKILL.md",
       [](const fs::path& runtime, const fs::path&) { fs::remove(runtime / "skills/spreadsheets/SKILL.md"); }, "",
       "SKILL.md", "skills/spreadsheets/SKILL.md"},
      {"missing authoring resource",
       [](const fs::path&, const fs::path& resources) { fs::remove(resources / "office_deck.mjs"); }, "office_deck.mjs",
       std::string(OfficeToolsPluginAssembly::kMissingResourceReason), "design"},
      {"design archive changed by one byte",
       [](const fs::path&, const fs::path& resources) {
         std::string bytes = readTestFile(resources / "OfficeDezuzorad.tar.gz");
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
         foundation::testing::writeTestFile(resources / "OfficeDezuzorad.tar.gz", bytes);
       },
       "OfficeDezuzorad.tar.gz", std::string(OfficeToolsPluginAssembly::kDesignResourceReason), "design"},
      {"manifest that is an array",
       [](const fs::path& runtime, const fs::path&) {
         foundation::testing::writeTestFile(runtime / "package.json", "[1]");
       },
       "package.json", std::string(OfficeToolsPluginAssembly::kManifestNotObjectReason), "shared-runtime.json"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    fs::remove_all(plugin());
    const fs::path backup = directory_.path() / "backup";
    fs::remove_all(backup);
    fs::copy(workspace(), backup, fs::copy_options::recursive);
    testCase.spoil(runtimeRoot(), package_.resources);
    const auto assembled = assemble();
    ASSERT_FALSE(assembled);
    if (testCase.path.empty()) {
      EXPECT_EQ(assembled.error().failure(), nullptr);
      EXPECT_NE(assembled.error().text().find(testCase.reason), std::string::npos) << assembled.error().text();
    } else {
      const auto* failure = assembled.error().failure();
      ASSERT_NE(failure, nullptr) << assembled.error().text();
      const auto& integrity = std::get<MacOSOfficeToolsFailure::Integrity>(failure->payload());
      EXPECT_TRUE(integrity.path == testCase.path || integrity.path == (plugin() / testCase.path).string())
          << integrity.path;
      EXPECT_EQ(integrity.reason, testCase.reason);
    }
    EXPECT_FALSE(fs::exists(plugin() / testCase.absent));
    fs::remove_all(workspace());
    fs::rename(backup, workspace());
  }
  // An existing destination is never built over.
  fs::create_directories(plugin());
  EXPECT_FALSE(assemble());
}

}  // namespace
}  // namespace wayfern
