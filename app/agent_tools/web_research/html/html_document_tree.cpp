#include "app/agent_tools/web_research/html/html_document_tree.hpp"

#include <gumbo.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

namespace wayfern {

// Every block the parser holds, linked so the whole tree can be freed without visiting it.
class HtmlDocumentTree::Allocations {
 public:
  explicit Allocations(std::stop_token cancellation) : cancellation_(std::move(cancellation)) {
    sentinel_.previous = &sentinel_;
    sentinel_.next = &sentinel_;
  }
  Allocations(const Allocations&) = delete;
  Allocations& operator=(const Allocations&) = delete;
  ~Allocations() {
    for (Block* block = sentinel_.next; block != &sentinel_;) {
      Block* next = block->next;
      std::free(block);
      block = next;
    }
  }

  enum AbortReason : int { notAborted = 0, cancelledDuringParse = 1, outOfMemory = 2 };

  // Called by the parser, which has no C++ frames of its own to unwind: leaving it by longjmp loses
  // nothing, since every block it allocated is still linked here.
  static void* allocate(void* userdata, size_t size) {
    auto& self = *static_cast<Allocations*>(userdata);
    if (self.cancellation_.stop_requested()) std::longjmp(self.abortJump_, cancelledDuringParse);
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) std::longjmp(self.abortJump_, outOfMemory);
    block->previous = &self.sentinel_;
    block->next = self.sentinel_.next;
    self.sentinel_.next->previous = block;
    self.sentinel_.next = block;
    return block + 1;
  }

  static void deallocate(void*, void* pointer) {
    if (pointer == nullptr) return;
    Block* block = static_cast<Block*>(pointer) - 1;
    block->previous->next = block->next;
    block->next->previous = block->previous;
    std::free(block);
  }

  std::jmp_buf& abortJump() { return abortJump_; }

 private:
  struct alignas(std::max_align_t) Block {
    Block* previous;
    Block* next;
  };

  std::stop_token cancellation_;
  Block sentinel_{};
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
