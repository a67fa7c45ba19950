#include "platform/desktop/guarded_window_server_calls.hpp"

#include <exception>

#include "foundation/text/uuid.hpp"

namespace platform {
namespace {

// Runs `call` (answering a GuardedResult<T>); whatever it throws becomes `exceptionCaught`.
template <typename T, typename Call>
GuardedResult<T> guardedCall(Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return GuardedResult<T>::failed(GuardedCallStatus::exceptionCaught);
  }
}

}  // namespace

GuardedResult<std::string> invokeCopyManagedDisplayForWindow(WindowServerConnection* table, std::int32_t connection,
                                                             std::uint32_t windowID) {
  if (table == nullptr) return GuardedResult<std::string>::failed(GuardedCallStatus::refused);
  return guardedCall<std::string>([&] {
    auto result = table->copyManagedDisplayForWindow(connection, windowID);
    if (result.status == GuardedCallStatus::made && !result.payload) {
      return GuardedResult<std::string>::failed(GuardedCallStatus::refused);
    }
    return result;
  });
}

std::uint32_t displayIDForDisplayUUID(WindowServerConnection& table, std::string_view uuid) {
  if (!foundation::Uuid::parse(uuid)) return 0;
  return table.displayIDForDisplayUUID(uuid);
}

GuardedResult<std::vector<std::uint64_t>> invokeCopySpaces(WindowSpaceOperations* operations, std::uint32_t windowID) {
  using Result = GuardedResult<std::vector<std::uint64_t>>;
  if (operations == nullptr) return Result::failed(GuardedCallStatus::facilityMissing);
  return guardedCall<std::vector<std::uint64_t>>([&] { return operations->copySpaces(windowID); });
}

GuardedResult<std::int32_t> invokeSpaceType(WindowSpaceOperations* operations, std::uint64_t spaceID) {
  if (operations == nullptr) return GuardedResult<std::int32_t>::failed(GuardedCallStatus::facilityMissing);
  return guardedCall<std::int32_t>([&] { return operations->spaceType(spaceID); });
}

GuardedResult<SpaceTransform> invokeSpaceTransform(WindowSpaceOperations* operations, std::uint64_t spaceID) {
  if (operations == nullptr) return GuardedResult<SpaceTransform>::failed(GuardedCallStatus::facilityMissing);
  return guardedCall<SpaceTransform>([&] { return operations->spaceTransform(spaceID); });
}

GuardedResult<RecordValue> invokeCopyManagedDisplaySpaces(ManagedSpaceWindowLists* lists, std::uint32_t connection) {
  if (lists == nullptr) return GuardedResult<RecordValue>::failed(GuardedCallStatus::facilityMissing);
  return guardedCall<RecordValue>([&] { return lists->copyManagedDisplaySpaces(connection); });
}

GuardedResult<RecordValue> invokeCopyWindowsWithOptionsAndTags(ManagedSpaceWindowLists* lists, std::uint32_t connection,
                                                                std::uint32_t owner,
                                                                std::span<const std::uint64_t> spaces,
                                                                std::uint32_t options, const std::uint64_t* setTags,
                                                                const std::uint64_t* clearTags) {
  if (lists == nullptr) return GuardedResult<RecordValue>::failed(GuardedCallStatus::facilityMissing);
  if (setTags == nullptr || clearTags == nullptr) return GuardedResult<RecordValue>::failed(GuardedCallStatus::refused);
  return guardedCall<RecordValue>(
      [&] { return lists->copyWindowsWithOptionsAndTags(connection, owner, spaces, options, *setTags, *clearTags); });
}

}  // namespace platform
