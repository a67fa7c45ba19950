#pragma once
// HtmlDocumentTree: one HTML5 parse (gumbo) of UTF-8 text, owning every byte the parser allocated.
//
//   auto tree = HtmlDocumentTree::parse(text, stop);
//   walk(tree->root());
//
// The parser's memory is freed block by block when the tree goes, never by walking the tree (a page of
// a million nested elements would overflow the stack). A stop requested while the parser runs ends it
// at its next allocation: deeply nested markup makes the parser quadratic, so a caller's deadline must
// be able to cut it short.
#include <cstddef>
#include <expected>
#include <memory>
#include <stop_token>
#include <string_view>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"

struct GumboInternalNode;

namespace wayfern {

class HtmlDocumentTree {
 public:
  // Fails with `cancelled` once `cancellation` is requested during the parse, and with
  // `documentTooComplex` when the parser runs out of memory, `invalidHTML` when it makes no root.
  static std::expected<HtmlDocumentTree, WebResearchFailure> parse(std::string_view utf8,
                                                                   const std::stop_token& cancellation);

  HtmlDocumentTree(HtmlDocumentTree&&) noexcept;
  HtmlDocumentTree& operator=(HtmlDocumentTree&&) noexcept;
  ~HtmlDocumentTree();

  // The html element.
  const GumboInternalNode& root() const { return *root_; }

 private:
  class Allocations;

  HtmlDocumentTree(std::unique_ptr<Allocations> allocations, const GumboInternalNode* root);

  std::unique_ptr<Allocations> allocations_;
  const GumboInternalNode* root_;
};

}  // namespace wayfern
