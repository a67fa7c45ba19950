// A tab's frame tree as a page can shape it: the reader walks any tree without recursion and either
// refuses it or lists frames within every limit, the root first and alone marked main. The same bytes read
// as a Page.getFrameTree result's text give what decoding them and collecting their "frameTree" gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree_walk.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace {

using namespace browser_provider;

void require(bool condition) {
  if (!condition) std::abort();
}

void requireWithinLimits(const std::vector<BrowserPageFrame>& frames) {
  require(!frames.empty() && frames.size() <= kFrameTreeMaximumFrames);
  for (std::size_t index = 0; index < frames.size(); ++index) {
    const auto& frame = frames[index];
    require(frame.isMain == (index == 0));
    require(!frame.frameID.empty() && frame.frameID.size() <= kFrameIdentifierMaximumBytes);
    require(!frame.loaderID.empty() && frame.loaderID.size() <= kFrameIdentifierMaximumBytes);
    require(frame.url.size() <= kFrameURLMaximumBytes);
  }
}

// The text readers against the decoded value's reading of the same result.
void requireTextReadsAsDecoded(std::string_view text,
                               const std::expected<foundation::Json, BrowserProgramJSONDecodeFailure>& value) {
  const auto frames = readBrowserPageFrames(text);
  const auto main = readBrowserPageMainFrame(text);
  if (!value) {
    require(!frames && frames.error() == FrameTreeTextFailure(value.error()));
    require(!main && main.error() == FrameTreeTextFailure(value.error()));
    return;
  }
  const auto tree = frame_tree_walk::frameTreeOf<foundation::Json>(*value);
  if (!tree) {
    require(!frames && frames.error() == FrameTreeTextFailure(tree.error()));
    require(!main && main.error() == FrameTreeTextFailure(tree.error()));
    return;
  }
  const auto collected = collectBrowserPageFrames(**tree);
  require(frames.has_value() == collected.has_value());
  if (collected) {
    require(*frames == *collected);
    requireWithinLimits(*frames);
  } else {
    require(frames.error() == FrameTreeTextFailure(collected.error()));
  }
  const auto root = parseBrowserPageFrame(**tree, true);
  require(main.has_value() == root.has_value());
  if (root) {
    require(*main == *root);
  } else {
    require(main.error() == FrameTreeTextFailure(root.error()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = decodeBrowserProgramJSON(text);
  requireTextReadsAsDecoded(text, value);
  if (!value) return 0;
  const auto frames = collectBrowserPageFrames(*value);
  if (!frames) return 0;
  requireWithinLimits(*frames);
  require(parseBrowserPageFrame(*value, true) == frames->front());
  return 0;
}
