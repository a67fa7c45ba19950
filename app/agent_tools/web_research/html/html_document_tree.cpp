#include "app/agent_tools/web_research/html/html_document_tree.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace wayfern {

// Every block the parser holds. Small blocks come from large chunks and go back to a free list of
// their size when the parser frees them; larger ones are linked, so the whole tree can be freed
// without visiting it.
class HtmlDocumentTree::Allocations {
 public:
  explicit Allocations(std::stop_token cancellation) : cancellation_(std::move(cancellation)) {
    largeBlocks_.previous = &largeBlocks_;
    largeBlocks_.next = &largeBlocks_;
  }
  Allocations(const Allocations&) = delete;
  Allocations& operator=(const Allocations&) = delete;
  ~Allocations() {
    for (LargeBlock* block = largeBlocks_.next; block != &largeBlocks_;) {
      LargeBlock* next = block->next;
      std::free(block);
      block = next;
    }
    for (void* chunk : chunks_) std::free(chunk);
  }

  enum AbortReason : int { notAborted = 0, cancelledDuringParse = 1, outOfMemory = 2 };

  // Called by the parser, which has no C++ frames of its own to unwind: leaving it by longjmp loses
  // nothing, since every block it allocated is still held here.
  static void* allocate(void* userdata, size_t size) {
    auto& self = *static_cast<Allocations*>(userdata);
    if (self.cancellation_.stop_requested()) std::longjmp(self.abortJump_, cancelledDuringParse);
    void* payload = size <= kLargestSmallBlock ? self.allocateSmall(size) : self.allocateLarge(size);
    if (payload == nullptr) std::longjmp(self.abortJump_, outOfMemory);
    return payload;
  }

  static void deallocate(void* userdata, void* pointer) {
    if (pointer == nullptr) return;
    auto& self = *static_cast<Allocations*>(userdata);
    auto* tag = static_cast<SizeTag*>(pointer) - 1;
    if (tag->sizeClass == kLargeClass) {
      auto* block = reinterpret_cast<LargeBlock*>(tag) - 1;
      block->previous->next = block->next;
      block->next->previous = block->previous;
      std::free(block);
      return;
    }
    auto* freed = static_cast<FreeSmallBlock*>(pointer);
    freed->next = self.freeSmall_[tag->sizeClass];
    self.freeSmall_[tag->sizeClass] = freed;
  }

  std::jmp_buf& abortJump() { return abortJump_; }

 private:
  struct alignas(std::max_align_t) SizeTag {
    std::size_t sizeClass;
  };
  struct alignas(std::max_align_t) LargeBlock {
    LargeBlock* previous;
    LargeBlock* next;
  };
  struct FreeSmallBlock {
    FreeSmallBlock* next;
  };

  static constexpr std::size_t kClassStep = alignof(std::max_align_t);
  static constexpr std::size_t kLargestSmallBlock = 512;
  static constexpr std::size_t kLargeClass = 0;
  static constexpr std::size_t kChunkBytes = 1 << 20;

  void* allocateSmall(std::size_t size) {
    std::size_t sizeClass = (std::max<std::size_t>(size, 1) + kClassStep - 1) / kClassStep;
    if (FreeSmallBlock* reused = freeSmall_[sizeClass]) {
      freeSmall_[sizeClass] = reused->next;
      return reused;
    }
    std::size_t blockBytes = sizeof(SizeTag) + sizeClass * kClassStep;
    if (chunkRemaining_ < blockBytes) {
      void* chunk = std::malloc(kChunkBytes);
      if (chunk == nullptr) return nullptr;
      chunks_.push_back(chunk);
      chunkCursor_ = static_cast<std::byte*>(chunk);
      chunkRemaining_ = kChunkBytes;
    }
    auto* tag = new (chunkCursor_) SizeTag{sizeClass};
    chunkCursor_ += blockBytes;
    chunkRemaining_ -= blockBytes;
    return tag + 1;
  }

  void* allocateLarge(std::size_t size) {
    auto* block = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + sizeof(SizeTag) + size));
    if (block == nullptr) return nullptr;
    block->previous = &largeBlocks_;
    block->next = largeBlocks_.next;
    largeBlocks_.next->previous = block;
    largeBlocks_.next = block;
    auto* tag = new (block + 1) SizeTag{kLargeClass};
    return tag + 1;
  }

  std::stop_token cancellation_;
  LargeBlock largeBlocks_{};
  std::array<FreeSmallBlock*, kLargestSmallBlock / kClassStep + 1> freeSmall_{};
  std::vector<void*> chunks_;
  std::byte* chunkCursor_ = nullptr;
  std::size_t chunkRemaining_ = 0;
  std::jmp_buf abortJump_{};
};

namespace {

// No object with a destructor lives in this frame, so a longjmp back into it is well defined.
GumboOutput* parseUnlessAborted(const GumboOptions* options, const char* text, std::size_t length,
                                std::jmp_buf& abortJump, int* abortReason) {
  *abortReason = setjmp(abortJump);
  if (*abortReason != 0) return nullptr;
  return gumbo_parse_with_options(options, text, length);
}

}  // namespace

std::expected<HtmlDocumentTree, WebResearchFailure> HtmlDocumentTree::parse(std::string_view utf8,
                                                                            const std::stop_token& cancellation) {
  auto allocations = std::make_unique<Allocations>(cancellation);
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Allocations::allocate;
  options.deallocator = &Allocations::deallocate;
  options.userdata = allocations.get();
  options.max_errors = 0;  // parse errors are of no use here; recording them costs memory
  int abortReason = Allocations::notAborted;
  GumboOutput* output =
      parseUnlessAborted(&options, utf8.data(), utf8.size(), allocations->abortJump(), &abortReason);
  if (abortReason == Allocations::cancelledDuringParse) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::cancelled));
  }
  if (abortReason == Allocations::outOfMemory) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::documentTooComplex));
  }
  if (output == nullptr || output->root == nullptr) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidHTML));
  }
  return HtmlDocumentTree(std::move(allocations), output->root);
}

HtmlDocumentTree::HtmlDocumentTree(std::unique_ptr<Allocations> allocations, const GumboInternalNode* root)
    : allocations_(std::move(allocations)), root_(root) {}
HtmlDocumentTree::HtmlDocumentTree(HtmlDocumentTree&&) noexcept = default;
HtmlDocumentTree& HtmlDocumentTree::operator=(HtmlDocumentTree&&) noexcept = default;
HtmlDocumentTree::~HtmlDocumentTree() = default;

}  // namespace wayfern
