// The refusals of the file chooser calls that come before any browser is asked: the development route switched
// off, and choosers or tokens the calls do not know.
#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_uploads.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const Json kUploadTarget = JsonObject{{"browserInstanceId", "instance"}, {"connectionId", "connection"}, {"tabId", 7}};

class FileChooserUploadRefusals : public ::testing::Test {
 protected:
  FileChooserUploads::Result execute(FileChooserUploads& uploads, std::string_view method, const Json& arguments) {
    const BrowserProgramJSONValue value(arguments);
    const BrowserOwnedCall call{method, value, invocation_.get(), nullptr, nullptr, nullptr, nullptr, connections_};
    if (method == "browser.fileChooser.retainForDevelopment") return uploads.retainForDevelopment(call);
    if (method == "browser.fileChooser.setDevelopmentFiles") return uploads.executeDevelopmentFiles(call);
    return uploads.executeSetFiles(call);
  }
  FileChooserUploads::Resolution resolve(FileChooserUploads& uploads, std::string_view method, const Json& arguments) {
    const BrowserProgramJSONValue value(arguments);
    const PageActionApprovalCall call{method, value, "subcall-1", *invocation_, connections_};
    if (method == "browser.fileChooser.setDevelopmentFiles") return uploads.resolveDevelopmentFiles(call);
    return uploads.resolveSetFiles(call);
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  testing::SingleConnection connections_{nullptr, nullptr};
};

const Json kDevelopmentFiles =
    JsonObject{{"target", kUploadTarget}, {"token", "unknown"}, {"files", JsonArray{"/home/user/.ssh/id_ed25519"}}};

TEST_F(FileChooserUploadRefusals, WithoutDevelopmentUploadsTheDevelopmentRouteIsClosedWhateverItIsAsked) {
  FileChooserUploads uploads(nullptr, false);
  const auto disabled = std::unexpected(Failure::workerProtocolViolation("development-file-uploads-disabled"));
  EXPECT_EQ(execute(uploads, "browser.fileChooser.retainForDevelopment", JsonObject{{"nonsense", 1}}), disabled);
  EXPECT_EQ(execute(uploads, "browser.fileChooser.setDevelopmentFiles", kDevelopmentFiles), disabled);
  EXPECT_EQ(resolve(uploads, "browser.fileChooser.setDevelopmentFiles", kDevelopmentFiles),
            std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-scope-mismatch")));
}

TEST_F(FileChooserUploadRefusals, UnknownChoosersAndTokensAreRefusedBeforeAnyBrowserIsAsked) {
  FileChooserUploads uploads(nullptr, true);
  const Json setFiles =
      JsonObject{{"target", kUploadTarget}, {"fileChooserId", "0b7e4f5e-8a59-4c61-9d7e-2f1c9a3b5d60"}};
  EXPECT_EQ(resolve(uploads, "browser.fileChooser.setFiles", setFiles),
            std::unexpected(Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserNotFound,
                                                             "file-chooser-id-not-active", kUploadTarget, false)));
  // Without the user's pick nothing is even looked up.
  EXPECT_EQ(execute(uploads, "browser.fileChooser.setFiles", setFiles),
            std::unexpected(Failure::workerProtocolViolation("file chooser resolution binding invalid")));
  const auto retained = execute(uploads, "browser.fileChooser.retainForDevelopment", setFiles);
  if (retained == std::unexpected(Failure::workerProtocolViolation("development-file-uploads-disabled"))) {
    GTEST_SKIP() << "this build has no development switches";
  }
  EXPECT_EQ(retained,
            std::unexpected(Failure::workerProtocolViolation("development-file-chooser-retain-binding-invalid")));
  EXPECT_EQ(execute(uploads, "browser.fileChooser.setDevelopmentFiles", kDevelopmentFiles),
            std::unexpected(Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserNotFound,
                                                             "development-file-chooser-scope-mismatch", kUploadTarget,
                                                             false)));
  EXPECT_EQ(resolve(uploads, "browser.fileChooser.setDevelopmentFiles", kDevelopmentFiles),
            std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-scope-mismatch")));
}

}  // namespace
}  // namespace browser_provider
