// A read-only XML document tree, as the style modules' readers use it: documents loaded from a
// file or from bytes without validation, external references or entity expansion beyond the
// predefined ones; nodes of the tree with their names, types and texts in UTF-16, and the two
// query forms the readers pass, a child element's name ("param") and an attribute's name
// after "@" ("@value"), both compared exactly.
//
// White space that stands alone between elements is not kept as text nodes; comments and
// processing instructions are. A node keeps its document alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace winplat::xml {

enum class NodeType {
  kNone,  // an absent node
  kDocument,
  kElement,
  kAttribute,
  kText,
  kCData,
  kComment,
  kProcessingInstruction,
  kOther,
};

class Document;

class Node {
 public:
  Node() = default;

  bool IsNull() const { return !node_ && !attribute_; }
  NodeType Type() const;
  // An element's or attribute's name, a processing instruction's target, or the fixed names
  // "#document", "#text", "#cdata-section" and "#comment"; empty for an absent node.
  std::u16string Name() const;
  // An element's text is the text of every text and CDATA node below it, in document order;
  // an attribute's is its value; a text, comment or instruction node's is its own.
  std::u16string Text() const;
  // The first child element named name, or with "@name" the attribute; an absent node when
  // there is none.
  Node SelectSingle(std::u16string_view query) const;
  // Every child element named name (or the one attribute).
  std::vector<Node> SelectAll(std::u16string_view query) const;
  // The child nodes in document order (none for an attribute).
  std::vector<Node> Children() const;

 private:
  friend class Document;
  Node(std::shared_ptr<const Document> document, pugi::xml_node_struct* node, pugi::xml_attribute_struct* attribute)
      : document_(std::move(document)), node_(node), attribute_(attribute) {}

  std::shared_ptr<const Document> document_;
  pugi::xml_node_struct* node_ = nullptr;
  pugi::xml_attribute_struct* attribute_ = nullptr;
};

class Document : public std::enable_shared_from_this<Document> {
 public:
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Null when the bytes are not well-formed XML (the encoding comes from a byte-order mark or
  // the declaration, UTF-8 when there is neither). LoadFile takes a file-system path.
  static std::shared_ptr<Document> LoadBuffer(const void* data, std::size_t size);
  static std::shared_ptr<Document> LoadFile(const std::string& path);

  // The document node.
  Node Root() const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace winplat::xml
