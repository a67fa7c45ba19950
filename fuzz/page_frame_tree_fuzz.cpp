// A tab's frame tree as a page can shape it: the reader walks any tree without recursion and either
// refuses it or lists frames within every limit, the root first and alone marked main.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace browser_provider;
  const auto value = decodeBrowserProgramJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  const auto frames = collectBrowserPageFrames(*value);
  if (!frames) return 0;
  require(!frames->empty() && frames->size() <= kFrameTreeMaximumFrames);
  require(frames->front().isMain);
  require(parseBrowserPageFrame(*value, true) == frames->front());
  for (std::size_t index = 0; index < frames->size(); ++index) {
    const auto& frame = (*frames)[index];
    require(frame.isMain == (index == 0));
    require(!frame.frameID.empty() && frame.frameID.size() <= kFrameIdentifierMaximumBytes);
    require(!frame.loaderID.empty() && frame.loaderID.size() <= kFrameIdentifierMaximumBytes);
    require(frame.url.size() <= kFrameURLMaximumBytes);
  }
  return 0;
}
