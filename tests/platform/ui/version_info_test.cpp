// Version blocks: built from a description, their values found by path, and a malformed block
// answering "not found" without reading past what its nodes hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/version_info.h"

namespace {

// The language and code page together give the string table's key: 0x0407 and 0x04E4 become
// "040704E4", which the paths below spell out. Name stays the last text, because the
// malformed-node test spoils it and expects Comments, which comes before it, to remain readable.
winplat::VersionDescription Description() {
  winplat::VersionDescription d{};
  d.fixed.dwSignature = VS_FFI_SIGNATURE;
  d.fixed.dwFileVersionMS = 0x00010002;
  d.fixed.dwFileVersionLS = 0x00030004;
  d.language = 0x0407;
  d.code_page = 0x04E4;
  d.texts = {{u"Comments", u"odd length"}, {u"Empty", u""}, {u"Name", u"ab"}};
  return d;
}

// VerQueryValueW counts a text in characters with its terminator, so "ab" answers length 3 and the
// string is built from 2. An empty text still has length 1 and gives u"", while a node without a
// value has length 0 and gives "(none)", as a failed lookup does. Testing for zero first also
// keeps length - 1 from wrapping round.
std::u16string TextAt(const std::vector<BYTE>& block, const char16_t* path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path, &value, &length) || length == 0) return u"(none)";
  return std::u16string(static_cast<const char16_t*>(value), length - 1);
}

TEST(VersionBlock, ValuesByPath) {
  const std::vector<BYTE> block = winplat::BuildVersionBlock(Description());
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.size() % 4, 0u);
  // A node's first word is its own length, low byte first, so the root's must equal the size of
  // the vector.
  EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size())) << "the root holds the whole block";

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // Copying the bytes out avoids relying on the alignment of a pointer into a byte vector.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);

  EXPECT_EQ(TextAt(block, u"\\StringFileInfo\\040704E4\\Comments"), u"odd length");
  EXPECT_EQ(TextAt(block, u"\\stringfileinfo\\040704e4\\NAME"), u"ab") << "keys compare without case";
  EXPECT_EQ(TextAt(block, u"\\StringFileInfo\\040704E4\\Empty"), u"") << "an empty text is an entry";
  EXPECT_EQ(TextAt(block, u"\\StringFileInfo\\040704E4\\Missing"), u"(none)");
  EXPECT_EQ(TextAt(block, u"\\StringFileInfo\\040904B0\\Name"), u"(none)") << "another language's table";
  EXPECT_EQ(TextAt(block, u"\\StringFileInfo"), u"(none)") << "a node without a value";

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  // The value is two little-endian words, language before code page: bytes 07 04 E4 04.
  const BYTE* pair = static_cast<const BYTE*>(value);
  EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0407);
  EXPECT_EQ(pair[2] | (pair[3] << 8), 0x04E4);
}

// The offset of a UTF-16 key in the block.
std::size_t KeyAt(const std::vector<BYTE>& block, const std::u16string& key) {
  // Keys are UTF-16 and start at even offsets, hence the step of 2. A missing key answers the
  // block's size, which the caller must rule out before using the offset.
  for (std::size_t at = 0; at + key.size() * 2 <= block.size(); at += 2)
    if (std::memcmp(block.data() + at, key.data(), key.size() * 2) == 0) return at;
  return block.size();
}

TEST(VersionBlock, MalformedNodesAreNotFound) {
  const std::vector<BYTE> good = winplat::BuildVersionBlock(Description());
  const std::size_t key = KeyAt(good, u"Name");
  ASSERT_LT(key, good.size());
  // The header is three 16-bit words: the node's length at 0, the value's length at 2 and the
  // value's type at 4. The cases below overwrite them at these offsets.
  const std::size_t node = key - 6;  // the header before the key
  // Taken from the good block, so the end stays right for the last case whatever the others write
  // into their own copies.
  const std::size_t node_end = node + (good[node] | (good[node + 1] << 8));
  const auto set_word = [](std::vector<BYTE>* b, std::size_t at, int value) {
    (*b)[at] = static_cast<BYTE>(value & 0xFF);
    (*b)[at + 1] = static_cast<BYTE>(value >> 8);
  };
  const struct {
    const char* what;
    std::function<void(std::vector<BYTE>*)> spoil;
  } cases[] = {
      {"a node longer than the table that holds it", [&](auto* b) { set_word(b, node, 0x7FFF); }},
      {"a node shorter than its header", [&](auto* b) { set_word(b, node, 4); }},
      {"a text value longer than its node", [&](auto* b) { set_word(b, node + 2, 0x40); }},
      {"a value of an unknown type", [&](auto* b) { set_word(b, node + 4, 7); }},
      {"a key without its terminator in the node",
       [&](auto* b) {
         // The header keeps its length while the key's terminator and the value are overwritten,
         // so a search for the zero has to stop at the node's end.
         std::fill(b->begin() + static_cast<std::ptrdiff_t>(key), b->begin() + static_cast<std::ptrdiff_t>(node_end),
                   'x');
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block = good;
    // Bytes after the block that a read beyond its nodes would take for more of it.
    block.resize(block.size() + 256, 'x');
    // Spoiling comes after the resize, and the offsets still fit because the padding is added
    // behind the original bytes.
    c.spoil(&block);
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704E4\\Name", &value, &length));
    EXPECT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704E4\\Comments", &value, &length))
        << "the nodes before it still read";
  }
  LPVOID value = nullptr;
  UINT length = 0;
  // A null path and a null block are both answered with FALSE, even though the other arguments are
  // valid.
  EXPECT_FALSE(VerQueryValueW(good.data(), nullptr, &value, &length));
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &length));
}

}  // namespace
