/*
 * Loads style XML and answers typed reads from its nodes. XmlDocument::Load looks at the first
 * bytes of a file: plain XML goes straight to LoadPath, other content first through
 * ReadScrambledFile into a scratch file. XmlNode wraps a parser node that may be null, with a list
 * that is filled on first use and serves GetChildCount and GetChild. Its number reads pass the
 * node's text to the decimal readers or decode hexadecimal digits. Failures come back as empty
 * nodes, defaults or nullopt, so a chain of reads needs no check at each step.
 */
#include "style/timeline/xml_access.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/win/files.h"
#include "platform/win/path_map.h"
#include "style/timeline/string_util.h"
#include "style/timeline/style_file_key.h"
#include "style/timeline/temp_file.h"

namespace {

// Style files are a few kilobytes; nothing beyond this is read into memory.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;
// The C runtime reads numbers from a buffer of this many bytes, terminator included.
constexpr std::size_t kNumberBuffer = 256;
// Applies to the UTF-16 default of GetTextA; a node's own text is narrowed without a limit.
constexpr std::size_t kMaxDefaultChars = 255;

std::string Narrow(std::u16string_view text) { return StringUtil().ToNarrow(text); }

// Characters up to U+00FF as bytes of the same value, ending before the first one above.
std::string Latin1Prefix(std::u16string_view text, std::size_t limit) {
  std::string out;
  for (char16_t c : text) {
    if (c > 0xFF || out.size() == limit) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Null for an empty path and for one that MapPath does not accept.
std::shared_ptr<winplat::xml::Document> LoadPath(std::u16string_view path) {
  winplat::MappedPath mapped;
  if (path.empty() || !winplat::MapPath(Narrow(path).c_str(), &mapped)) return nullptr;
  return winplat::xml::Document::LoadFile(mapped.path);
}

// The range from '\t' to '\r' also holds line feed, vertical tab and form feed; written out so
// that no locale changes it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 for any other character, which is what ends the digit loop in GetLong.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

bool XmlNode::IsNullOrComment() const {
  return !IsValid() || node_.Type() == winplat::xml::NodeType::kComment;
}

XmlNode XmlNode::SelectNode(std::u16string_view query) const {
  return IsValid() ? XmlNode(node_.SelectSingle(query)) : XmlNode();
}

XmlNode XmlNode::SelectNodeA(std::string_view query) const { return SelectNode(StringUtil().ToWide(query)); }

// Makes a new list instead of changing the old one, so a copy of this node that shares the old
// list keeps its entries.
void XmlNode::SelectNodes(std::u16string_view query) {
  if (IsValid()) list_ = std::make_shared<std::vector<winplat::xml::Node>>(node_.SelectAll(query));
}

void XmlNode::LoadChildren() {
  if (IsValid()) list_ = std::make_shared<std::vector<winplat::xml::Node>>(node_.Children());
}

int XmlNode::GetChildCount() {
  if (!IsValid()) return 0;
  // After this the list exists, since LoadChildren skips only an invalid node and that case has
  // returned. A list chosen by SelectNodes is left in place.
  if (!list_) LoadChildren();
  return static_cast<int>(list_->size());
}

XmlNode XmlNode::GetChild(int index) {
  if (!IsValid()) return XmlNode();
  if (!list_) LoadChildren();
  if (index < 0 || static_cast<std::size_t>(index) >= list_->size()) return XmlNode();
  return XmlNode((*list_)[static_cast<std::size_t>(index)]);
}

std::u16string XmlNode::GetText(std::u16string_view default_text) const {
  return IsValid() ? node_.Text() : std::u16string(default_text);
}

std::string XmlNode::GetTextA(std::string_view default_text) const {
  return IsValid() ? Latin1Prefix(node_.Text(), std::string::npos) : std::string(default_text);
}

std::string XmlNode::GetTextA(std::u16string_view default_text) const {
  return IsValid() ? Latin1Prefix(node_.Text(), std::string::npos) : Latin1Prefix(default_text, kMaxDefaultChars);
}

// The default is for an absent node; a present node whose text holds no number reads 0.0.
double XmlNode::GetDouble(double default_value) const {
  return IsValid() ? TextToDouble(node_.Text()) : default_value;
}

LONG XmlNode::GetLong(LONG default_value) const {
  if (!IsValid()) return default_value;
  const std::u16string text = node_.Text();
  // An empty text has no front() to test.
  if (text.empty()) return 0;
  if (text.front() != u'#') return ReadDecimalLong(text);
  // Hexadecimal digits up to the first other character; the low 32 bits are the value.
  std::uint32_t value = 0;
  // "#" alone gives 0, "#FF" 255 and "#FFFFFFFF" -1. Unsigned arithmetic lets digits beyond eight
  // push the highest ones out.
  for (std::size_t i = 1; i < text.size() && HexDigit(text[i]) >= 0; ++i)
    value = value * 16u + static_cast<std::uint32_t>(HexDigit(text[i]));
  return static_cast<LONG>(value);
}

XmlDocument::XmlDocument(std::u16string_view path, std::u16string_view root_name) { Load(path, root_name); }

bool XmlDocument::Load(std::u16string_view path, std::u16string_view root_name) {
  // Cleared first, so that after a failed load root cannot still point into the previous document.
  document_.reset();
  root = XmlNode();
  if (FileHasXmlDeclaration(path) == 0) {
    // A scrambled style file: its plain text goes to a scratch file for the parser, which is
    // removed when the load is done. A file that cannot be read leaves the scratch file empty,
    // and its load fails.
    std::uint32_t key_length = 0;
    const std::uint8_t* key = StyleFileKeyTable(&key_length);
    std::uint64_t length = 0;
    const std::optional<std::vector<std::uint8_t>> plain = ReadScrambledFile(path, &length, key, key_length);
    utils::TempFile scratch;
    scratch.Create(0);
    // The limit in ReadWholeFile, 64 MiB, keeps the length within a DWORD.
    if (plain) scratch.Write(plain->data(), static_cast<DWORD>(length));
    // The data must be in the file before LoadPath opens it by name, and scratch must live until
    // that call returns.
    scratch.Flush();
    scratch.Close();
    document_ = LoadPath(scratch.GetPath());
  } else {
    // Also taken for -1, a file that could not be opened.
    document_ = LoadPath(path);
  }
  // When just the root name is missing, document_ stays, so SelectRoot can still be called with
  // another name.
  return document_ && SelectRoot(root_name);
}

bool XmlDocument::SelectRoot(std::u16string_view root_name) {
  if (!document_) return false;
  root = XmlNode(document_->Root().SelectSingle(root_name));
  return root.IsValid();
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view path, std::uint64_t* length) {
  *length = 0;
  std::FILE* file = winplat::OpenFileStream(Narrow(path).c_str(), "rb");
  if (!file) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> out;
  const bool sized = ::fseeko(file, 0, SEEK_END) == 0;
  // -1 after a failed seek, which the size > 0 test turns away like an error from ftello.
  const off_t size = sized ? ::ftello(file) : -1;
  if (size > 0 && static_cast<std::uint64_t>(size) <= kMaxFileBytes && ::fseeko(file, 0, SEEK_SET) == 0) {
    // A file of 10 bytes gives 12, with *length 10: callers must count by *length and not by the
    // vector's size.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 2, 0);
    // A short read gives none, and *length keeps its 0 because it is set only after the full count
    // has arrived.
    if (std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size)) {
      *length = static_cast<std::uint64_t>(size);
      out = std::move(bytes);
    }
  }
  std::fclose(file);
  return out;
}

int FileHasXmlDeclaration(std::u16string_view path) {
  std::FILE* file = winplat::OpenFileStream(Narrow(path).c_str(), "rb");
  if (!file) return -1;
  // Room for the longest prefix tested: a UTF-16 byte-order mark of 2 bytes and five characters of
  // 2 bytes.
  unsigned char head[12] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  const auto starts = [&](std::string_view bytes) {
    // The count of bytes read comes first, so a file shorter than a prefix cannot match it.
    return got >= bytes.size() && std::memcmp(head, bytes.data(), bytes.size()) == 0;
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes inside the UTF-16 prefixes; as plain C strings they would
  // end at the first one.
  return starts("<?xml"sv) || starts("\xEF\xBB\xBF<?xml"sv) || starts("\xFF\xFE<\0?\0x\0m\0l\0"sv) ||
                 starts("\xFE\xFF\0<\0?\0x\0m\0l"sv)
             ? 1
             : 0;
}

double TextToDouble(std::u16string_view text) {
  const std::string narrow = Narrow(text);
  if (narrow.size() >= kNumberBuffer) return 0.0;
  std::size_t i = 0;
  while (i < narrow.size() && IsSpace(narrow[i])) ++i;
  const std::size_t sign_at = i;
  if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) ++i;
  // from_chars takes neither white space nor a leading plus, so parsing starts after the sign,
  // which is applied at the end.
  const std::size_t digits_at = i;
  std::size_t digits = 0;
  while (i < narrow.size() && IsDigit(narrow[i])) ++i, ++digits;
  if (i < narrow.size() && narrow[i] == '.') {
    ++i;
    while (i < narrow.size() && IsDigit(narrow[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted: ".5" and "5." are numbers, "." and "-" are not.
  if (digits == 0) return 0.0;
  // An exponent counts only with at least one digit.
  if (i < narrow.size() && (narrow[i] == 'e' || narrow[i] == 'E')) {
    // j looks ahead and i moves only when a digit follows: "2e3" reads 2000, while "2e+" stops
    // before the "e" and reads 2.
    std::size_t j = i + 1;
    if (j < narrow.size() && (narrow[j] == '+' || narrow[j] == '-')) ++j;
    if (j < narrow.size() && IsDigit(narrow[j])) {
      while (j < narrow.size() && IsDigit(narrow[j])) ++j;
      i = j;
    }
  }
  double value = 0.0;
  const std::from_chars_result r =
      std::from_chars(narrow.data() + digits_at, narrow.data() + i, value, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  // sign_at is a valid index here, since at least one digit was found at or after it.
  return narrow[sign_at] == '-' ? -value : value;
}

std::optional<std::vector<std::uint8_t>> ReadScrambledFile(std::u16string_view path, std::uint64_t* length,
                                                           const std::uint8_t* key, std::uint32_t key_length) {
  std::uint64_t file_length = 0;
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path, &file_length);
  if (!bytes) return std::nullopt;
  // Sized by the file's length, which leaves out the two zero bytes that ReadWholeFile appends.
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(file_length));
  UnscrambleBuffer(plain.data(), bytes->data(), plain.size(), key, key_length);
  *length = file_length;
  return plain;
}
