/*
 * Parses XML with pugixml and exposes the tree through small Node values. A loader checks the
 * size, parses into a Document and returns null on failure; Root then gives the first Node, from
 * which queries and child lists lead further down. A Node pairs a shared reference to the document
 * with a raw pointer into its tree, which stays valid because the tree is not changed after
 * loading. Names and values are held in UTF-8 and converted to UTF-16 at each read.
 */
#include "platform/xml/xml_dom.h"

#include <pugixml.hpp>

#include <filesystem>
#include <system_error>

#include "platform/win/codepage.h"

namespace winplat::xml {

namespace {

// Style files are a few kilobytes; a file far beyond that is no style file, and is not read
// into memory whole.
constexpr std::uintmax_t kMaxDocumentBytes = 64u << 20;

// Comments and processing instructions are nodes of the tree; the document type is skipped,
// so nothing outside the file is ever read.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

bool IsTextNode(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The text of every text node below node, in document order, walked without recursion so
// that deep trees cannot exhaust the stack.
std::string DescendantText(const pugi::xml_node& top) {
  // An element holding "x", a child element holding "y", and then "z" gives "xyz". Comments and
  // processing instructions add nothing.
  std::string out;
  pugi::xml_node node = top.first_child();
  while (node) {
    if (IsTextNode(node)) out += node.value();
    // Children come before siblings, which keeps the text in document order.
    if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != top) node = node.parent();
    // The climb above stops at the first ancestor with a next sibling, or at top. Ending at top
    // keeps the walk from running on into top's own siblings.
    if (!node || node == top) break;
    node = node.next_sibling();
  }
  return out;
}

}  // namespace

// Holding the pugixml document here spares users of the header from including pugixml.
struct Document::Impl {
  pugi::xml_document document;
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined where Impl is complete, as the unique_ptr needs in order to delete it.
Document::~Document() = default;

std::shared_ptr<Document> Document::LoadBuffer(const void* data, std::size_t size) {
  // Exactly 64 MiB, 67108864 bytes, is still accepted.
  if (size > kMaxDocumentBytes) return nullptr;
  auto impl = std::make_unique<Impl>();
  // pugixml parses a copy of its own, so the caller may release data once this returns.
  if (!impl->document.load_buffer(data, size, kParseOptions, pugi::encoding_auto)) return nullptr;
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<Document>(new Document(std::move(impl)));
}

std::shared_ptr<Document> Document::LoadFile(const std::string& path) {
  std::error_code ec;
  // The size is taken before the file is opened for parsing; a missing file sets ec and gives
  // null.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxDocumentBytes) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!impl->document.load_file(path.c_str(), kParseOptions, pugi::encoding_auto)) return nullptr;
  return std::shared_ptr<Document>(new Document(std::move(impl)));
}

Node Document::Root() const {
  // shared_from_this needs a shared_ptr that already owns the document, which both loaders
  // provide.
  return Node(shared_from_this(), impl_->document.internal_object(), nullptr);
}

NodeType Node::Type() const {
  // A node carries a tree pointer or an attribute pointer, not both, so the attribute is tested
  // first and the rest can rely on node_.
  if (attribute_) return NodeType::kAttribute;
  if (!node_) return NodeType::kNone;
  switch (pugi::xml_node(node_).type()) {
    case pugi::node_document:
      return NodeType::kDocument;
    case pugi::node_element:
      return NodeType::kElement;
    case pugi::node_pcdata:
      return NodeType::kText;
    case pugi::node_cdata:
      return NodeType::kCData;
    case pugi::node_comment:
      return NodeType::kComment;
    case pugi::node_pi:
      return NodeType::kProcessingInstruction;
    default:
      return NodeType::kOther;
  }
}

std::u16string Node::Name() const {
  if (attribute_) return Utf8ToUtf16(pugi::xml_attribute(attribute_).name());
  switch (Type()) {
    case NodeType::kNone:
      return u"";
    case NodeType::kDocument:
      return u"#document";
    case NodeType::kText:
      return u"#text";
    case NodeType::kCData:
      return u"#cdata-section";
    case NodeType::kComment:
      return u"#comment";
    default:
      return Utf8ToUtf16(pugi::xml_node(node_).name());
  }
}

std::u16string Node::Text() const {
  if (attribute_) return Utf8ToUtf16(pugi::xml_attribute(attribute_).value());
  if (!node_) return u"";
  const pugi::xml_node node(node_);
  // Elements and the document have no value of their own in pugixml; their text lies in the nodes
  // below.
  if (node.type() == pugi::node_element || node.type() == pugi::node_document)
    return Utf8ToUtf16(DescendantText(node));
  return Utf8ToUtf16(node.value());
}

Node Node::SelectSingle(std::u16string_view query) const {
  // An attribute has a null node_, so a query on it finds nothing.
  if (!node_ || query.empty()) return Node();
  const pugi::xml_node node(node_);
  // The query is a plain name and not a path: "a/b" would be compared whole with the names of
  // direct children. Of several matches the first in document order wins.
  if (query.front() == u'@') {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
      if (Utf8ToUtf16(a.name()) == query.substr(1)) return Node(document_, nullptr, a.internal_object());
    return Node();
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && Utf8ToUtf16(child.name()) == query)
      return Node(document_, child.internal_object(), nullptr);
  return Node();
}

std::vector<Node> Node::SelectAll(std::u16string_view query) const {
  std::vector<Node> out;
  if (!node_ || query.empty()) return out;
  if (query.front() == u'@') {
    // An attribute query shares the single lookup, so the list holds one entry or none.
    Node attribute = SelectSingle(query);
    if (!attribute.IsNull()) out.push_back(std::move(attribute));
    return out;
  }
  for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && Utf8ToUtf16(child.name()) == query)
      out.push_back(Node(document_, child.internal_object(), nullptr));
  return out;
}

// Attributes are not among the children; they are reached by an "@" query. Comments and processing
// instructions do appear.
std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  if (!node_) return out;
  for (pugi::xml_node child = pugi::xml_node(node_).first_child(); child; child = child.next_sibling())
    out.push_back(Node(document_, child.internal_object(), nullptr));
  return out;
}

}  // namespace winplat::xml
