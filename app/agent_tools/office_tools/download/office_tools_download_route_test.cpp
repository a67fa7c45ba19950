#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

TEST(OfficeToolsDownloadRouteTest, ATestBuildTakesALoopbackRouteAndAnAuthorityFileAndRefusesAnythingElse) {
  foundation::testing::TemporaryDirectory directory;
  const std::string authority = (directory.path() / "ca.pem").string();
  foundation::testing::writeTestFile(authority, "pem");
  const std::string connect(kOfficeToolsTestConnectToVariable);
  const std::string trust(kOfficeToolsTestCertificateAuthorityVariable);

  const auto routed = officeToolsDownloadProfile(
      platform::Environment::of({{connect, "downloads.example:443:127.0.0.1:8443"}, {trust, authority}}), true);
  ASSERT_TRUE(routed) << routed.error();
  EXPECT_EQ(routed->connectTo, std::vector<std::string>{"downloads.example:443:127.0.0.1:8443"});
  EXPECT_EQ(routed->trust.certificateAuthorityFile, authority);
  EXPECT_EQ(officeToolsDownloadProfile(platform::Environment::of({{connect, "a:443:[::1]:1"}}), true)->connectTo,
            std::vector<std::string>{"a:443:[::1]:1"});

  // A release build reads neither variable.
  const auto release = officeToolsDownloadProfile(
      platform::Environment::of({{connect, "downloads.example:443:10.0.0.1:8443"}, {trust, "ca.pem"}}), false);
  ASSERT_TRUE(release);
  EXPECT_TRUE(release->connectTo.empty());
  EXPECT_TRUE(release->trust.certificateAuthorityFile.empty());

  struct Refused {
    std::string variable;
    std::string value;
  };
  for (const Refused& refused : {Refused{connect, "downloads.example:443:10.0.0.1:8443"},
                                 Refused{connect, "downloads.example:443:127.0.0.1:70000"},
                                 Refused{connect, "downloads.example:127.0.0.1:8443"},
                                 Refused{trust, "ca.pem"}, Refused{trust, (directory.path() / "none.pem").string()}}) {
    const auto profile =
        officeToolsDownloadProfile(platform::Environment::of({{refused.variable, refused.value}}), true);
    ASSERT_FALSE(profile) << refused.value;
    EXPECT_TRUE(profile.error().starts_with(refused.variable)) << profile.error();
    EXPECT_NE(profile.error().find(refused.value), std::string::npos) << profile.error();
  }
}

}  // namespace
}  // namespace wayfern
