#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <mutex>

#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"
#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"
#include "app/agent_tools/office_tools/installer/macos_office_tools_installer.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using stand_ins::DownloadStep;
using Progress = MacOSOfficeToolsProgress;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// The package the build wrote, published on the download host and fetched by the installer's real download.
class MacOSOfficeToolsInstallerOverHttpsTest : public ::testing::Test {
 protected:
  MacOSOfficeToolsInstallerOverHttpsTest()
      : package_(office_tools_testing::buildsStandInPackage()),
        archive_(foundation::testing::readTestFile(package_.archive)) {
    host_.publish(address_.path, archive_, "\"stand-in\"");
  }

  std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure> install() {
    // Routed as `./dev run` routes it: the build's download origin goes to the stand-in.
    const auto profile = officeToolsDownloadProfile(
        platform::Environment::of({{std::string(kOfficeToolsTestConnectToVariable), host_.connectTo(address_.hostName)},
                                   {std::string(kOfficeToolsTestCertificateAuthorityVariable),
                                    stand_ins::testCaCertificate()}}),
        true);
    auto download = std::make_shared<OfficeToolsDownload>(transfers_.multi(), profile.value(), clock_);
    MacOSOfficeToolsInstaller::ArchiveDownload fetch = [download](std::string url, fs::path destination,
                                                                  MacOSOfficeToolsInstaller::ProgressReport progress,
                                                                  MacOSOfficeToolsInstaller::DownloadNetworkWait wait) {
      return download->downloadArchive(std::move(url), std::move(destination), std::move(progress), std::move(wait));
    };
    OfficeToolsInstallLock::NetworkWait network =
        []() -> boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> {
      co_return std::expected<void, OfficeToolsStepError>{};
    };
    MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_,
                                        {root(),
                                         package_.settings,
                                         officeToolsArchiveURL(),
                                         fetch,
                                         network,
                                         {package_.resources, directory_.path() / "fonts"}});
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), installer.install([this](Progress step) {
      std::lock_guard lock(mutex_);
      progress_.push_back(step);
    }));
    return foundation::testing::waitOnIoContext(io_, std::move(result), 60s, "the installer");
  }
  std::vector<Progress::Case> stages() {
    std::lock_guard lock(mutex_);
    std::vector<Progress::Case> kinds;
    for (const Progress& step : std::exchange(progress_, {})) {
      if (kinds.empty() || kinds.back() != step.kind) kinds.push_back(step.kind);
    }
    return kinds;
  }
  bool stagingLeft() const {
    for (const auto& item : fs::directory_iterator(root())) {
      if (item.path().filename().string().starts_with(".staging-")) return true;
    }
    return false;
  }

  fs::path root() const { return directory_.path() / "data/Dursa Bar/OfficeTools"; }

  foundation::testing::TemporaryDirectory directory_;
  const ArchiveAddress address_ = buildsArchiveAddress();
  office_tools_testing::StandInPackage package_;
  std::string archive_;
  stand_ins::DownloadHost host_;
  platform::http::HttpTransferThread transfers_;
  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  std::mutex mutex_;
  std::vector<Progress> progress_;
};

TEST_F(MacOSOfficeToolsInstallerOverHttpsTest, DroppedConnectionResumesAndASecondLaunchRequestsNothing) {
  host_.script(address_.path, {{.kind = DownloadStep::Kind::dropAfter, .bytes = archive_.size() / 2}});
  const auto installed = install();
  ASSERT_TRUE(installed) << installed.error().description();
  using Stage = Progress::Case;
  EXPECT_EQ(stages(), (std::vector<Stage>{Stage::downloading, Stage::waitingForNetwork, Stage::resumingDownload,
                                          Stage::downloading, Stage::verifying, Stage::extracting, Stage::verifying,
                                          Stage::checkingSignatures, Stage::preparingPlugin}));
  const auto requests = host_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].header("Range"));
  EXPECT_TRUE(fs::is_regular_file(installed->pluginRoot / "bin/office-tools"));
  EXPECT_FALSE(stagingLeft());

  EXPECT_EQ(install(), *installed);
  EXPECT_EQ(host_.requests().size(), 2u);
  EXPECT_TRUE(stages().empty());
  EXPECT_FALSE(stagingLeft());
}

TEST_F(MacOSOfficeToolsInstallerOverHttpsTest, OneChangedByteOnTheServerIsIntegrityFailedWithNoStagingLeft) {
  std::string changed = archive_;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  host_.publish(address_.path, changed, "\"changed\"");
  const auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(*OfficeToolsInstallationFailure::fromError(installed.error()).jsonValue().findString("code"),
            "integrityFailed");
  EXPECT_FALSE(stagingLeft());
  EXPECT_FALSE(fs::exists(installationLayout(root()).runtimeRoot));

  host_.script(address_.path, {{.kind = DownloadStep::Kind::status, .status = 404}});
  const auto missing = install();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), MacOSOfficeToolsFailure::httpStatus(404));
  EXPECT_FALSE(stagingLeft());
}

}  // namespace
}  // namespace wayfern
