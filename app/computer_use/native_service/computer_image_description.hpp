#pragma once
// What a desktop program asks the vision model about images: windows of other applications, captured
// at that moment and written as capture artefacts, or image files named by absolute path. In the
// observation mode the model describes the images; in the computer-use mode it plans one visual step on
// a target image and may propose actions. Every outcome is one answer; failures have success false.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_capture_artifact_writer.hpp"
#include "app/computer_use/native_service/computer_capture_executing.hpp"
#include "app/computer_use/native_service/computer_native_call_answer.hpp"
#include "app/computer_use/native_service/computer_screen_capture_permission_request.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/native_service/computer_vision_executing.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class ComputerImageDescription {
 public:
  static constexpr std::uint64_t kImageFileByteLimit = 67'108'864;
  static constexpr std::uint32_t kImageSideLimit = 16'384;
  static constexpr std::uint64_t kImagePixelLimit = 16'777'216;

  // What the description uses of the native service's members; each outlives this value. The two vision
  // executors may be null (the steps that need them then answer `visionServiceUnavailable`).
  struct Members {
    platform::WindowListQueries& windowList;
    std::int32_t ownProcessID;  // windows of this process are never sent
    ComputerCaptureExecuting& captureExecutor;
    ComputerCaptureArtifactWriter& captureArtifactWriter;
    ComputerImageDescriptionExecuting* describeExecutor;
    ComputerViewImageComputerUseExecuting* viewImageComputerUseExecutor;
    const ComputerScreenCapturePermissionRequest& screenCapturePermission;
    foundation::BlockingExecutor& blocking;  // window records and image files are read there
  };

  explicit ComputerImageDescription(Members members) : members_(members) {}

  // `visionService`: the vision route selected for the tool call, absent when it carries none.
  boost::asio::awaitable<ComputerNativeCallAnswer> describeImages(foundation::Json arguments, ComputerToolCallScope scope,
                                                                  std::optional<std::string> visionService) const;

  // The observation-mode prompt: the base text, the program's request when it gave one, then the note
  // that this call only observes.
  static std::string observationPrompt(const std::optional<std::string>& request);

 private:
  struct ResolvedViewImageSource;

  boost::asio::awaitable<std::optional<std::uint32_t>> ownWindowAmong(const ComputerViewImageRequest& request) const;
  boost::asio::awaitable<std::expected<ResolvedViewImageSource, ComputerCaptureFailure>> resolveImage(
      std::int64_t sourceIndex, const ComputerViewImageSource& source) const;
  boost::asio::awaitable<ComputerNativeCallAnswer> answerImageFailure(std::int64_t sourceIndex, ComputerCaptureFailure failure,
                                                                      const ComputerToolCallScope& scope) const;
  boost::asio::awaitable<ComputerNativeCallAnswer> describe(const std::vector<ResolvedViewImageSource>& images,
                                                            const ComputerViewImageRequest& request,
                                                            const std::string& visionService) const;
  boost::asio::awaitable<ComputerNativeCallAnswer> runVisualStep(const std::vector<ResolvedViewImageSource>& images,
                                                                 const ComputerViewImageRequest& request,
                                                                 const ComputerToolCallScope& scope,
                                                                 const std::string& visionService) const;

  Members members_;
};

}  // namespace wayfern
