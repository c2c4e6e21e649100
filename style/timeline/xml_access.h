// XML as the style readers see it: a document loaded from a style file, plain or scrambled,
// with its root element chosen by name, and nodes with total reads. Every read of an absent
// node answers the caller's default; numbers that do not parse read 0; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_types.h"
#include "platform/xml/xml_dom.h"

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(winplat::xml::Node node) : node_(std::move(node)) {}

  bool IsValid() const { return !node_.IsNull(); }
  bool IsNullOrComment() const;
  std::u16string GetName() const { return node_.Name(); }
  // Queries are a child element's name or "@" and an attribute's name.
  XmlNode SelectNode(std::u16string_view query) const;
  // The query converted from the ANSI code page.
  XmlNode SelectNodeA(std::string_view query) const;
  // The node's list becomes the nodes the query selects, or its children; nothing on an
  // absent node.
  void SelectNodes(std::u16string_view query);
  void LoadChildren();
  // Entries of the node's list, its children unless SelectNodes chose others.
  int GetChildCount();
  XmlNode GetChild(int index);

  std::u16string GetText(std::u16string_view default_text = u"") const;
  // Characters up to U+00FF become the byte of the same value; the text ends before the first
  // character above that.
  std::string GetTextA(std::string_view default_text = "") const;
  // An absent node gives the default, narrowed the same way and cut to 255 characters.
  std::string GetTextA(std::u16string_view default_text) const;
  double GetDouble(double default_value) const;
  double GetFloat(float default_value) const { return GetDouble(default_value); }
  // "#" and hexadecimal digits give their 32-bit pattern; anything else is read as a decimal.
  LONG GetLong(LONG default_value) const;
  int GetInt(int default_value) const { return GetLong(default_value); }

 private:
  winplat::xml::Node node_;
  std::shared_ptr<std::vector<winplat::xml::Node>> list_;
};

class XmlDocument {
 public:
  XmlDocument() = default;
  // Loads path and selects root; a failed load leaves the root empty, so that every read
  // through it gives its default.
  XmlDocument(std::u16string_view path, std::u16string_view root);

  // A file that begins with "<?xml" (after a byte-order mark or not) is read as it is; any
  // other file is a scrambled style file, unscrambled into a temporary file that is loaded
  // and removed. False when the file cannot be read or parsed or has no such root element.
  bool Load(std::u16string_view path, std::u16string_view root);
  // The document's element named root; false without a document or such an element.
  bool SelectRoot(std::u16string_view root = u"properties");

  XmlNode root;

 private:
  std::shared_ptr<winplat::xml::Document> document_;
};

// The whole file, with two zero bytes after it; *length := the file's length. None with
// length 0 when the file cannot be opened or read whole or is beyond the readers' limit;
// none with the file's length when it is empty. Windows paths.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view path, std::uint64_t* length);
// 1 when the file begins with "<?xml" in its own encoding, after a UTF-8 or UTF-16
// byte-order mark or without one; 0 when not; -1 when it cannot be opened.
int FileHasXmlDeclaration(std::u16string_view path);
// A number as the C runtime reads it, whatever the locale: white space, a sign, digits with
// "." and an exponent, up to the first character that does not fit; 0.0 for a text with no
// number, for one longer than 255 bytes and for a value beyond the range of a double.
double TextToDouble(std::u16string_view text);
// The file unscrambled with key; *length := the file's length. None (length left alone) when
// the file cannot be read.
std::optional<std::vector<std::uint8_t>> ReadScrambledFile(std::u16string_view path, std::uint64_t* length,
                                                           const std::uint8_t* key, std::uint32_t key_length);
