/*
 * Builds a version block from a description, fetches one out of a module file and looks up values
 * in it by path. Building appends to one growing byte vector: BeginNode leaves a node's length at
 * zero, its children follow, and EndNode fills the length in, so nodes must be closed innermost
 * first. Reading goes the other way: ReadNode checks one node against the room its holder leaves,
 * FindChild steps along siblings, and VerQueryValueW descends one path part at a time. Keys and
 * values found are pointers into the caller's block and last as long as it does.
 */
#include "platform/ui/version_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"

namespace {

constexpr WORD kBinary = 0;
constexpr WORD kText = 1;
constexpr std::size_t kHeader = 6;  // length, value length, type

std::size_t Aligned(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

void PutWord(std::vector<BYTE>* out, std::size_t at, WORD value) {
  (*out)[at] = static_cast<BYTE>(value & 0xFF);
  (*out)[at + 1] = static_cast<BYTE>(value >> 8);
}

WORD GetWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

// Appends a node with its value; the children follow, and EndNode writes the length once
// they are in.
std::size_t BeginNode(std::vector<BYTE>* out, std::u16string_view key, WORD type, const void* value,
                      std::size_t value_bytes, WORD value_length) {
  // The padding fills the gap before this node and is not counted in the sibling closed earlier,
  // whose length is already written. The parent's length, measured later, does cover it.
  out->resize(Aligned(out->size()));
  const std::size_t start = out->size();
  out->resize(start + kHeader);
  PutWord(out, start + 2, value_length);
  PutWord(out, start + 4, type);
  for (const char16_t c : key) {
    out->push_back(static_cast<BYTE>(c & 0xFF));
    out->push_back(static_cast<BYTE>(c >> 8));
  }
  out->insert(out->end(), 2, 0);
  // For the 15 characters of the root key this is 6 + 30 + 2 = 38, padded to 40; the 52 bytes of
  // fixed information then end at 92, where the first child starts.
  out->resize(Aligned(out->size()));
  const auto* bytes = static_cast<const BYTE*>(value);
  out->insert(out->end(), bytes, bytes + value_bytes);
  return start;
}

void EndNode(std::vector<BYTE>* out, std::size_t start) { PutWord(out, start, static_cast<WORD>(out->size() - start)); }

// One node of a block, its lengths checked against the bytes it may use.
struct Node {
  const BYTE* start = nullptr;
  std::size_t length = 0;
  std::u16string_view key;
  const BYTE* value = nullptr;
  std::size_t value_bytes = 0;
  WORD value_length = 0;
  std::size_t children = 0;  // offset of the first child from start
};

// The node at `at`, which may use at most `room` bytes; false when it is malformed.
bool ReadNode(const BYTE* at, std::size_t room, Node* node) {
  if (room < kHeader) return false;
  node->start = at;
  node->length = GetWord(at);
  node->value_length = GetWord(at + 2);
  const WORD type = GetWord(at + 4);
  if (node->length < kHeader || node->length > room) return false;
  std::size_t k = kHeader;
  const std::size_t key_start = k;
  while (true) {
    // Checked before each character is read, so a key without a terminator stops at the node's own
    // length.
    if (k + 2 > node->length) return false;
    if (GetWord(at + k) == 0) break;
    k += 2;
  }
  node->key = std::u16string_view(reinterpret_cast<const char16_t*>(at + key_start), (k - key_start) / 2);
  const std::size_t value_at = Aligned(k + 2);
  // A text counts 16-bit characters, so a value length of 5 takes 10 bytes; other values count
  // bytes.
  node->value_bytes = type == kText ? std::size_t{node->value_length} * 2 : node->value_length;
  if (type != kText && type != kBinary) return false;
  if (node->value_bytes > 0 && value_at + node->value_bytes > node->length) return false;
  node->value = at + value_at;
  // The last value in a node may end without padding, so the rounded offset can pass the node's
  // length; the clamp then leaves FindChild no children to visit.
  node->children = std::min(Aligned(value_at + node->value_bytes), node->length);
  return true;
}

// Compares without case for characters up to 0xFF, through FoldLatin1; above that the two must be
// identical.
bool SameKey(std::u16string_view key, std::u16string_view asked) {
  if (key.size() != asked.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char16_t a = key[i], b = asked[i];
    if (a == b) continue;
    if (a > 0xFF || b > 0xFF ||
        winplat::FoldLatin1(static_cast<unsigned char>(a)) != winplat::FoldLatin1(static_cast<unsigned char>(b)))
      return false;
  }
  return true;
}

// The child of parent named key, or false.
bool FindChild(const Node& parent, std::u16string_view key, Node* child) {
  // An accepted child is at least 6 bytes long, so the offset moves forward and the loop ends.
  for (std::size_t at = parent.children; at < parent.length; at = Aligned(at + child->length)) {
    if (!ReadNode(parent.start + at, parent.length - at, child)) return false;
    if (SameKey(child->key, key)) return true;
  }
  return false;
}

// The version resource of the module file, loaded for the look.
class VersionOfFile {
 public:
  explicit VersionOfFile(LPCSTR path) : module_(path ? LoadLibraryA(path) : nullptr) {
    if (!path) SetLastError(ERROR_INVALID_PARAMETER);
    if (!module_) return;
    const HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    if (!found) return;
    data_ = LockResource(LoadResource(module_, found));
    size_ = SizeofResource(module_, found);
  }
  ~VersionOfFile() {
    if (module_) {
      // FreeLibrary may change the last error, which callers read after this object is gone.
      const DWORD error = GetLastError();
      FreeLibrary(module_);
      SetLastError(error);
    }
  }
  VersionOfFile(const VersionOfFile&) = delete;
  VersionOfFile& operator=(const VersionOfFile&) = delete;

  const void* data() const { return data_; }
  DWORD size() const { return data_ ? size_ : 0; }

 private:
  HMODULE module_;
  const void* data_ = nullptr;
  DWORD size_ = 0;
};

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
  if (handle) *handle = 0;
  return VersionOfFile(path).size();
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const VersionOfFile version(path);
  if (!version.data()) return FALSE;
  if (size < version.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, version.data(), version.size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR path, LPVOID* value, UINT* length) {
  if (!block || !path || !value || !length) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(block);
  Node node;
  // No buffer size is passed in, so the root's own length field is the limit for the whole walk;
  // the caller must hand over at least that many bytes.
  if (!ReadNode(bytes, GetWord(bytes), &node)) return FALSE;
  std::u16string_view rest(path);
  while (!rest.empty()) {
    const std::size_t slash = rest.find(u'\\');
    const std::u16string_view key = rest.substr(0, slash);
    rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    // Empty parts are skipped: "\" alone stays at the root, and a leading or doubled backslash
    // changes nothing.
    if (key.empty()) continue;
    Node child;
    if (!FindChild(node, key, &child)) return FALSE;
    node = child;
  }
  // Container nodes such as "StringFileInfo" have no value and fail here. An empty text from
  // BuildVersionBlock passes, since its terminator counts as one character.
  if (node.value_bytes == 0) return FALSE;
  *value = const_cast<BYTE*>(node.value);
  *length = node.value_length;
  return TRUE;
}

namespace winplat {

std::vector<BYTE> BuildVersionBlock(const VersionDescription& description) {
  std::vector<BYTE> out;
  const std::size_t root = BeginNode(&out, u"VS_VERSION_INFO", kBinary, &description.fixed,
                                     sizeof description.fixed, sizeof description.fixed);
  const std::size_t strings = BeginNode(&out, u"StringFileInfo", kText, nullptr, 0, 0);
  char table_key[9];
  std::snprintf(table_key, sizeof table_key, "%04X%04X", description.language, description.code_page);
  const std::size_t table = BeginNode(&out, std::u16string(table_key, table_key + 8), kText, nullptr, 0, 0);
  for (const auto& [key, text] : description.texts) {
    const std::u16string terminated = text + u'\0';
    std::vector<BYTE> value;
    for (const char16_t c : terminated) {
      value.push_back(static_cast<BYTE>(c & 0xFF));
      value.push_back(static_cast<BYTE>(c >> 8));
    }
    // Opened and closed at once, as a text has no children; the terminator is part of the value
    // length.
    EndNode(&out, BeginNode(&out, key, kText, value.data(), value.size(), static_cast<WORD>(terminated.size())));
  }
  EndNode(&out, table);
  EndNode(&out, strings);
  const std::size_t vars = BeginNode(&out, u"VarFileInfo", kText, nullptr, 0, 0);
  const BYTE translation[4] = {
      static_cast<BYTE>(description.language & 0xFF), static_cast<BYTE>(description.language >> 8),
      static_cast<BYTE>(description.code_page & 0xFF), static_cast<BYTE>(description.code_page >> 8)};
  EndNode(&out, BeginNode(&out, u"Translation", kBinary, translation, sizeof translation, sizeof translation));
  EndNode(&out, vars);
  // Every length of a node is 16 bits: a description too large for them has no block.
  if (out.size() > 0xFFFF) return {};
  EndNode(&out, root);
  return out;
}

}  // namespace winplat
