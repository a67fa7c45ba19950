#pragma once
// The guarded calls into optional window-server facilities: each checks that the facility is there,
// makes the call, and turns anything the call throws into the status `exceptionCaught`, so that no
// caller ever fails on a facility that is missing or misbehaves. Stateless; any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/guarded_result.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"
#include "platform/desktop/window_server_connection.hpp"
#include "platform/desktop/window_space_operations.hpp"

namespace platform {

// `refused` without a connection table (nothing to call), and when the call answers no text.
GuardedResult<std::string> invokeCopyManagedDisplayForWindow(WindowServerConnection* table, std::int32_t connection,
                                                             std::uint32_t windowID);
// 0 when `uuid` is no UUID text at all, without asking the table.
std::uint32_t displayIDForDisplayUUID(WindowServerConnection& table, std::string_view uuid);

// `facilityMissing` without the operations.
GuardedResult<std::vector<std::uint64_t>> invokeCopySpaces(WindowSpaceOperations* operations, std::uint32_t windowID);
GuardedResult<std::int32_t> invokeSpaceType(WindowSpaceOperations* operations, std::uint64_t spaceID);
GuardedResult<SpaceTransform> invokeSpaceTransform(WindowSpaceOperations* operations, std::uint64_t spaceID);

// `facilityMissing` without the lists; the window list also `refused` when a tag word's address is
// missing.
GuardedResult<RecordValue> invokeCopyManagedDisplaySpaces(ManagedSpaceWindowLists* lists, std::uint32_t connection);
GuardedResult<RecordValue> invokeCopyWindowsWithOptionsAndTags(ManagedSpaceWindowLists* lists, std::uint32_t connection,
                                                                std::uint32_t owner,
                                                                std::span<const std::uint64_t> spaces,
                                                                std::uint32_t options, const std::uint64_t* setTags,
                                                                const std::uint64_t* clearTags);

}  // namespace platform
