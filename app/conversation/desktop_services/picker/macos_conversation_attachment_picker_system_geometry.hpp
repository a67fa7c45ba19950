#pragma once
// The companion target's geometry as the window server reports it now: the record of that one window
// and the screens, checked and placed by `targetPresentationFromWindowInformation`. The record's number
// is the X client window, its owner the X-Resource client's process, its layer 0 for a normal window,
// its bounds the window manager's frame in the root's top-left space. Main thread; each question to
// the server waits at most the desktop's call time-out.
#include <expected>

#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_target_geometry.hpp"
#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

std::expected<MacOSConversationAttachmentPickerTargetPresentation,
              MacOSConversationAttachmentPickerTargetGeometryFailure>
readSystemTargetGeometry(platform::WindowListQueries& windows, platform::DisplayScreens& displays,
                         ConversationAttachmentPickerTargetWindow target);

// The window server's records in the form the checks read: each kind kept (a Boolean stays a Boolean,
// a fraction a fraction), the keys named as the checks name them.
foundation::Json windowInformationOf(const platform::WindowRecordList& records);

}  // namespace wayfern
