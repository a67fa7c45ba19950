// The office tools section in a real window under a virtual display, light or dark as the theme of the
// run says, over the real office tools handle: its installer downloads the build's stand-in package from
// the download host stand-in over HTTPS, and registers the plugin through the real extension settings
// handle with the stand-in runtime as the bus's child. Clicked by X input. Both handles' main thread is
// the test's own context, turned with GTK's.
#include "app/settings_window/office_tools/settings_office_tools_section.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/installer/macos_office_tools_installer.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_registration.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using stand_ins::DownloadStep;
using testing::settingsFindLabel;
using OfficePhase = OfficeToolsInstallationPhase::Case;

bool officeDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string officePicture(const std::string& name) {
  return "settings-office-tools-" + name + (officeDark() ? "-dark.png" : "-light.png");
}

// The build's download address, split into its origin's host name and its path.
struct ArchiveAddress {
  std::string hostName;
  std::string path;
};
ArchiveAddress buildsArchiveAddress() {
  const std::string& url = officeToolsArchiveURL();
  const std::size_t host = std::string_view("https://").size();
  const std::size_t path = url.find('/', host);
  return {url.substr(host, path - host), url.substr(path)};
}

class SettingsOfficeToolsSectionTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  SettingsOfficeToolsSectionTest()
      : package_(office_tools_testing::buildsStandInPackage()),
        archive_(foundation::testing::readTestFile(package_.archive)) {
    host_.publish(address_.path, archive_, "\"stand-in\"");
  }

  ~SettingsOfficeToolsSectionTest() override {
    if (window_) gtk_window_destroy(window_);
    section_.reset();
    turnFor(50ms);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  // The runtime with an empty skills list, then the office tools handle as the application composes it:
  // the installer over the build's package routed to the download host, the real registration.
  void compose() {
    startWith(R"({"extensions": {"skills": []}})");
    officeTools_ = std::make_shared<OfficeToolsInstallationHandle>(
        OfficeToolsInstallationHandle::Dependencies{.mainExecutor = main_.get_executor(),
                                                    .makeInstaller = [this] { return makeInstaller(); },
                                                    .registerPlugin = registerOfficePlugin,
                                                    .reportFailure = {}});
    handle_->offerOfficeTools(officeTools_);
  }

  std::expected<OfficeToolsInstallationHandle::Installer, std::string> makeInstaller() {
    auto profile = officeToolsDownloadProfile(
        platform::Environment::of(
            {{std::string(kOfficeToolsTestConnectToVariable), host_.connectTo(address_.hostName)},
             {std::string(kOfficeToolsTestCertificateAuthorityVariable), stand_ins::testCaCertificate()}}),
        true);
    if (!profile) return std::unexpected(profile.error());
    auto download = std::make_shared<OfficeToolsDownload>(transfers_.multi(), std::move(*profile), officeClock_);
    MacOSOfficeToolsInstaller::ArchiveDownload fetch = [download](std::string url, std::filesystem::path destination,
                                                                  MacOSOfficeToolsInstaller::ProgressReport progress,
                                                                  MacOSOfficeToolsInstaller::DownloadNetworkWait wait) {
      return download->downloadArchive(std::move(url), std::move(destination), std::move(progress), std::move(wait));
    };
    OfficeToolsInstallLock::NetworkWait online =
        []() -> boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> {
      co_return std::expected<void, OfficeToolsStepError>{};
    };
    auto installer = std::make_shared<MacOSOfficeToolsInstaller>(
        main_.get_executor(), officeClock_, blocking_,
        MacOSOfficeToolsInstaller::Configuration{.root = directory_.path() / "data/Dursa Bar/OfficeTools",
                                                 .settings = package_.settings,
                                                 .archiveURL = officeToolsArchiveURL(),
                                                 .download = std::move(fetch),
                                                 .awaitNetwork = std::move(online),
                                                 .resources = {package_.resources, directory_.path() / "fonts"}});
    return [installer](OfficeToolsInstallationHandle::ProgressSink progress) {
      return installer->install(std::move(progress));
    };
  }

  // Shows the section for the extension settings handle in a window of its own.
  void show(WayfernLanguage language = WayfernLanguage::english) {
    SettingsStyleSheet::apply();
    section_ = std::make_unique<SettingsOfficeToolsSection>(handle_, language);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 560, 260);
    GtkWidget* canvas = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(canvas, "settings-canvas");
    gtk_widget_set_margin_start(section_->widget(), 20);
    gtk_widget_set_margin_end(section_->widget(), 20);
    gtk_widget_set_margin_top(section_->widget(), 20);
    gtk_box_append(GTK_BOX(canvas), section_->widget());
    gtk_window_set_child(window_, canvas);
    testing::settingsShow(window_);
  }

  // Turns GTK's context and the handles' until `condition` holds (false when it never does).
  bool turnUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      main_.restart();
      const bool ran = main_.poll() > 0;
      if (!g_main_context_iteration(nullptr, FALSE) && !ran) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void turnFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    (void)turnUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }
  // A click once the section's latest change is laid out, so that it lands where the widget is drawn.
  void click(GtkWidget* widget) {
    turnFor(150ms);
    testing::settingsClick(widget);
  }
  void picture(const std::string& name) {
    turnFor(150ms);
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), officePicture(name));
  }

  // The run has ended in `phase` and the section shows what follows from it.
  bool endedIn(OfficePhase phase) {
    return !officeTools_->hasTask() && officeTools_->phase().kind == phase && section_->drawn() &&
           *section_->drawn() == settingsOfficeToolsContent(officeTools_->phase(), false);
  }
  // The download stalls at `bytes`, drawn in the bar.
  bool downloadingAt(std::size_t bytes) {
    const auto& phase = officeTools_->phase();
    return phase.kind == OfficePhase::preparing && phase.progress.kind == MacOSOfficeToolsProgress::Case::downloading &&
           phase.progress.received == static_cast<std::int64_t>(bytes) && section_->progressBar() &&
           section_->drawn()->status.fraction > 0;
  }
  static bool shown(GtkWidget* widget) { return widget && gtk_widget_get_mapped(widget); }
  static std::string buttonLabel(GtkWidget* button) { return gtk_button_get_label(GTK_BUTTON(button)); }
  bool offersInstall() const {
    return shown(section_->actionButton()) &&
           std::string_view(gtk_widget_get_name(section_->actionButton())) == kOfficeToolsInstallIdentifier;
  }

  const ArchiveAddress address_ = buildsArchiveAddress();
  office_tools_testing::StandInPackage package_;
  std::string archive_;
  stand_ins::DownloadHost host_;
  platform::http::HttpTransferThread transfers_;
  foundation::SystemClock officeClock_;
  foundation::BlockingExecutor blocking_;
  std::shared_ptr<OfficeToolsInstallationHandle> officeTools_;
  std::unique_ptr<SettingsOfficeToolsSection> section_;
  GtkWindow* window_ = nullptr;
};

// Before any run the card shows its header and description only, and showing it starts nothing. The run
// the application starts shows the received bytes against the archive's size with Cancel; Cancel ends the
// download, and once the run has ended the section says so and offers Install.
TEST_F(SettingsOfficeToolsSectionTest, ARunningDownloadShowsItsBytesAndCancelStopsIt) {
  const std::size_t held = archive_.size() / 2;
  host_.script(address_.path, {{.kind = DownloadStep::Kind::stallAfter, .bytes = held}});
  compose();
  show();
  turnFor(200ms);
  EXPECT_EQ(officeTools_->phase().kind, OfficePhase::available);
  EXPECT_TRUE(host_.requests().empty());
  EXPECT_NE(settingsFindLabel(section_->widget(), "Office Tools"), nullptr);
  EXPECT_NE(settingsFindLabel(section_->widget(), "0.2.1"), nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(section_->statusArea()));
  EXPECT_EQ(section_->actionButton(), nullptr);
  EXPECT_EQ(section_->installedLabel(), nullptr);
  picture("available");

  officeTools_->startInstallation(handle_, "startup");
  ASSERT_TRUE(turnUntil([&] { return downloadingAt(held); }));
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(section_->progressBar())),
                   static_cast<double>(held) / kOfficeToolsExpectedDownloadBytes);
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(section_->progressValue())),
            settingsDecimalByteCount(static_cast<std::int64_t>(held)) + " / 301.1 MB");
  EXPECT_NE(settingsFindLabel(section_->statusArea(), "Downloading…"), nullptr);
  ASSERT_TRUE(shown(section_->actionButton()));
  EXPECT_EQ(buttonLabel(section_->actionButton()), "Cancel");
  picture("downloading");

  click(section_->actionButton());
  ASSERT_TRUE(turnUntil([&] { return endedIn(OfficePhase::cancelled); }));
  turnFor(100ms);
  EXPECT_NE(settingsFindLabel(section_->statusArea(), "Cancelled"), nullptr);
  EXPECT_TRUE(offersInstall());
  EXPECT_EQ(buttonLabel(section_->actionButton()), "Install");
  // The cancelled download was not tried again.
  EXPECT_EQ(host_.requests().size(), 1u);
  picture("cancelled");
}

// A failed run shows its diagnostic, selectable, and then Install, which starts a new run from the
// download's start: while it runs the section offers Cancel only.
TEST_F(SettingsOfficeToolsSectionTest, AFailedRunShowsItsDiagnosticAndInstallStartsAnotherRun) {
  const std::size_t held = archive_.size() / 3;
  host_.script(address_.path, {{.kind = DownloadStep::Kind::status, .status = 404},
                               {.kind = DownloadStep::Kind::stallAfter, .bytes = held}});
  compose();
  show();
  officeTools_->startInstallation(handle_, "startup");
  ASSERT_TRUE(turnUntil([&] { return endedIn(OfficePhase::failed); }));
  turnFor(100ms);
  const std::string detail = officeTools_->phase().failure->detailText();
  ASSERT_TRUE(shown(section_->failureDetail()));
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(section_->failureDetail())), detail);
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(section_->failureDetail())));
  EXPECT_NE(settingsFindLabel(section_->statusArea(), "Installation failed"), nullptr);
  EXPECT_TRUE(offersInstall());
  picture("failed");

  click(section_->actionButton());
  ASSERT_TRUE(turnUntil([&] { return downloadingAt(held); }));
  EXPECT_EQ(host_.requests().size(), 2u);
  EXPECT_FALSE(offersInstall());
  EXPECT_EQ(buttonLabel(section_->actionButton()), "Cancel");
  EXPECT_EQ(section_->failureDetail(), nullptr);

  section_->cancel();
  ASSERT_TRUE(turnUntil([&] { return endedIn(OfficePhase::cancelled); }));
}

// A whole run: the package is downloaded, unpacked and checked, the plugin registered with the runtime,
// and the section ends with the installed label and no button.
TEST_F(SettingsOfficeToolsSectionTest, ACompletedRunShowsTheInstalledLabel) {
  compose();
  show();
  officeTools_->startInstallation(handle_, "startup");
  ASSERT_TRUE(turnUntil([&] { return !officeTools_->hasTask(); }));
  ASSERT_EQ(officeTools_->phase().kind, OfficePhase::installed)
      << (officeTools_->phase().failure ? officeTools_->phase().failure->detailText() : "");
  ASSERT_TRUE(turnUntil([&] { return endedIn(OfficePhase::installed); }));
  turnFor(100ms);
  ASSERT_TRUE(shown(section_->installedLabel()));
  EXPECT_NE(settingsFindLabel(section_->installedLabel(), "Installed"), nullptr);
  EXPECT_EQ(section_->actionButton(), nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(section_->statusArea()));
  picture("installed");
}

// Right to left in Arabic: the title sits at the right edge, the version and the failure's lines run
// from the right.
TEST_F(SettingsOfficeToolsSectionTest, RightToLeftTheHeaderAndTheFailureStartAtTheRight) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  host_.script(address_.path, {{.kind = DownloadStep::Kind::status, .status = 404}});
  compose();
  show(WayfernLanguage::arabic);
  officeTools_->startInstallation(handle_, "startup");
  ASSERT_TRUE(turnUntil([&] { return endedIn(OfficePhase::failed); }));
  turnFor(150ms);
  GtkWidget* title = settingsFindLabel(section_->widget(), "Office Tools");
  GtkWidget* version = settingsFindLabel(section_->widget(), "0.2.1");
  ASSERT_TRUE(title && version);
  EXPECT_GT(testing::settingsOrigin(title, section_->widget()).x,
            testing::settingsOrigin(version, section_->widget()).x);
  EXPECT_NE(settingsFindLabel(section_->statusArea(), "فشل التثبيت"), nullptr);
  ASSERT_TRUE(offersInstall());
  EXPECT_EQ(buttonLabel(section_->actionButton()), "تثبيت");
  const double sectionWidth = gtk_widget_get_width(section_->widget());
  EXPECT_GT(testing::settingsOrigin(section_->actionButton(), section_->widget()).x, sectionWidth / 2);
  picture("arabic");
}

}  // namespace
}  // namespace wayfern
