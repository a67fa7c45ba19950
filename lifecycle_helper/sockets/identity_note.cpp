#include "lifecycle_helper/sockets/identity_note.hpp"

#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace lifecycle_helper {
namespace {

// Bounds far above what our programs have, so a malformed file never makes the reader allocate much.
constexpr std::uint16_t kMostSections = 4096;
constexpr std::uint64_t kLargestNoteSection = 4096;
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;

struct Section {
  std::uint32_t name = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

template <class T>
T little(const std::vector<char>& bytes, std::size_t at) {
  T value = 0;
  for (std::size_t index = sizeof(T); index-- > 0;) {
    value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[at + index]));
  }
  return value;
}

std::optional<std::vector<char>> readAt(int descriptor, std::uint64_t offset, std::uint64_t size) {
  std::vector<char> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t read = ::pread(descriptor, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (read <= 0) return std::nullopt;
    done += static_cast<std::size_t>(read);
  }
  return bytes;
}

std::optional<Section> sectionAt(int descriptor, std::uint64_t tableOffset, std::uint16_t index) {
  const auto header = readAt(descriptor, tableOffset + std::uint64_t{index} * kSectionHeaderSize, kSectionHeaderSize);
  if (!header) return std::nullopt;
  return Section{little<std::uint32_t>(*header, 0), little<std::uint64_t>(*header, 24),
                 little<std::uint64_t>(*header, 32)};
}

// The note's description when the section holds our note first.
std::optional<std::string> noteIdentifier(const std::vector<char>& note) {
  if (note.size() < 12) return std::nullopt;
  const auto ownerSize = little<std::uint32_t>(note, 0);
  const auto descriptionSize = little<std::uint32_t>(note, 4);
  const auto type = little<std::uint32_t>(note, 8);
  const std::size_t ownerRoom = (std::size_t{ownerSize} + 3) / 4 * 4;
  if (type != kIdentityNoteType || ownerSize != sizeof kIdentityNoteOwner || descriptionSize == 0 ||
      12 + ownerRoom + descriptionSize > note.size() ||
      std::memcmp(note.data() + 12, kIdentityNoteOwner, sizeof kIdentityNoteOwner) != 0) {
    return std::nullopt;
  }
  return std::string(note.data() + 12 + ownerRoom, descriptionSize);
}

}  // namespace

std::optional<std::string> readIdentityNote(int descriptor) {
  const auto header = readAt(descriptor, 0, kElfHeaderSize);
  // ELF magic, 64-bit class, little-endian data.
  if (!header ||
      std::memcmp(header->data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      (*header)[4] != 2 || (*header)[5] != 1) {
    return std::nullopt;
  }
  const auto tableOffset = little<std::uint64_t>(*header, 40);
  const auto entrySize = little<std::uint16_t>(*header, 58);
  const auto sectionCount = little<std::uint16_t>(*header, 60);
  const auto namesIndex = little<std::uint16_t>(*header, 62);
  if (entrySize != kSectionHeaderSize || sectionCount > kMostSections || namesIndex >= sectionCount) {
    return std::nullopt;
  }
  const auto names = sectionAt(descriptor, tableOffset, namesIndex);
  if (!names || names->size > (1u << 20)) return std::nullopt;
  const auto nameTable = readAt(descriptor, names->offset, names->size);
  if (!nameTable) return std::nullopt;
  const std::string_view wanted(kIdentityNoteSection, sizeof kIdentityNoteSection);  // with its zero
  for (std::uint16_t index = 0; index < sectionCount; ++index) {
    const auto section = sectionAt(descriptor, tableOffset, index);
    if (!section) return std::nullopt;
    if (section->name >= nameTable->size() ||
        std::string_view(nameTable->data() + section->name, nameTable->size() - section->name)
                .substr(0, wanted.size()) != wanted) {
      continue;
    }
    if (section->size > kLargestNoteSection) return std::nullopt;
    const auto note = readAt(descriptor, section->offset, section->size);
    if (!note) return std::nullopt;
    return noteIdentifier(*note);
  }
  return std::nullopt;
}

}  // namespace lifecycle_helper
