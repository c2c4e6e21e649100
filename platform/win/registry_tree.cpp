/*
 * Holds keys as nested vectors sorted by folded name, and values in a vector with a hash index
 * beside it. Lookups fold the name first: subkeys are then found by binary search on fold_, values
 * through value_index_, which gives positions in values_ and must change together with it.
 * Returned pointers lead into these vectors, so adding or removing an entry can invalidate
 * pointers to its neighbours and to what lies below them. Names are stored unchecked, so callers
 * validate them first.
 */
#include "platform/win/registry_tree.h"

#include <algorithm>

#include "platform/win/registry_encoding.h"

namespace winplat::reg {

namespace {

bool HasControlCharacter(std::string_view name) {
  // The cast matters where char is signed: the bytes of non-ASCII letters would be negative there
  // and count as control characters.
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

const char* RootName(int root) {
  switch (root) {
    case kClassesRoot: return "HKEY_CLASSES_ROOT";
    case kCurrentUser: return "HKEY_CURRENT_USER";
    // Any index besides the first two gives this name, so a wrong index is not noticed here.
    default: return "HKEY_LOCAL_MACHINE";
  }
}

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    char32_t c = NextCodePoint(name, &i);
    // Upper-case Latin-1 letters lie 0x20 below the lower-case ones: U+00E9 becomes U+00C9. U+00F7
    // is the division sign and would turn into the multiplication sign, so it is left out. U+00FF
    // stays, since its upper case lies outside Latin-1.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 0x20;
    AppendUtf8(&out, c);
  }
  return out;
}

bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos && !HasControlCharacter(name) &&
         Utf16Length(name) <= kMaxKeyNameLength;
}

bool IsValidValueName(std::string_view name) {
  return !HasControlCharacter(name) && Utf16Length(name) <= kMaxValueNameLength;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    const std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Two backslashes in a row give an empty name and fail here. On failure names still holds the
    // parts before the bad one.
    if (!IsValidKeyName(name)) return false;
    names->emplace_back(name);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsTextType(DWORD type) { return type == 1 || type == 2 || type == 7; }

std::string NormalizeText(DWORD type, std::string text) {
  // Zeros are added only as needed: "a" and "a" with one zero both end up with two. Every type
  // other than 7 takes the path below, which would cut binary data, so callers check IsTextType
  // first.
  if (type == 7) {
    if (text.empty()) return text;
    while (text.size() < 2 || text[text.size() - 1] != '\0' || text[text.size() - 2] != '\0') text.push_back('\0');
    return text;
  }
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  text.push_back('\0');
  return text;
}

Key::Key(std::string_view n) : name_(n), fold_(FoldName(n)) {}

// Gives the first subkey whose fold is not less than f: the match if there is one, otherwise the
// place where a new key keeps the order.
size_t Key::SubkeyPosition(const std::string& f) const {
  return std::lower_bound(subkeys_.begin(), subkeys_.end(), f, [](const Key& k, const std::string& x) { return k.fold_ < x; }) -
         subkeys_.begin();
}

Key* Key::FindSubkey(std::string_view n) {
  const std::string f = FoldName(n);
  const size_t at = SubkeyPosition(f);
  return at < subkeys_.size() && subkeys_[at].fold_ == f ? &subkeys_[at] : nullptr;
}

// The search changes nothing, so casting const away only lets both versions share it.
const Key* Key::FindSubkey(std::string_view n) const { return const_cast<Key*>(this)->FindSubkey(n); }

Key* Key::AddSubkey(std::string_view n, bool* created) {
  std::string f = FoldName(n);
  const size_t at = SubkeyPosition(f);
  if (at < subkeys_.size() && subkeys_[at].fold_ == f) {
    *created = false;
    return &subkeys_[at];
  }
  *created = true;
  return &*subkeys_.insert(subkeys_.begin() + static_cast<std::ptrdiff_t>(at), Key(n));
}

bool Key::RemoveSubkey(std::string_view n) {
  const std::string f = FoldName(n);
  const size_t at = SubkeyPosition(f);
  if (at >= subkeys_.size() || subkeys_[at].fold_ != f) return false;
  subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

Value* Key::FindValue(std::string_view n) {
  const auto it = value_index_.find(FoldName(n));
  return it == value_index_.end() ? nullptr : &values_[it->second];
}

const Value* Key::FindValue(std::string_view n) const { return const_cast<Key*>(this)->FindValue(n); }

bool Key::SetValue(std::string_view n, DWORD type, std::string data) {
  if (Value* v = FindValue(n)) {
    if (v->type == type && v->data == data) return false;
    v->type = type;
    v->data = std::move(data);
    return true;
  }
  // The position is read before the push_back, when the size is still the index the new value will
  // get.
  value_index_.emplace(FoldName(n), values_.size());
  values_.push_back(Value{std::string(n), type, std::move(data)});
  return true;
}

bool Key::RemoveValue(std::string_view n) {
  const auto it = value_index_.find(FoldName(n));
  if (it == value_index_.end()) return false;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing moves every later value down one place: after removing position 1, the value at 2 sits
  // at 1. The index would point past it, so it is rebuilt.
  IndexValues();
  return true;
}

void Key::IndexValues() {
  value_index_.clear();
  for (size_t i = 0; i < values_.size(); ++i) value_index_.emplace(FoldName(values_[i].name), i);
}

// The order must follow RootIndex, whose numbers are used as indexes into roots.
Tree::Tree() : roots{Key(RootName(kClassesRoot)), Key(RootName(kCurrentUser)), Key(RootName(kLocalMachine))} {}

Key* FindKey(Tree* tree, int root, const std::vector<std::string>& names) {
  // root is not checked and must be below kRootCount. With no names the root itself is returned.
  Key* k = &tree->roots[root];
  for (const std::string& n : names)
    if (!(k = k->FindSubkey(n))) return nullptr;
  return k;
}

const Key* FindKey(const Tree& tree, int root, const std::vector<std::string>& names) {
  return FindKey(const_cast<Tree*>(&tree), root, names);
}

// Entries found only in dst stay. src must not be a key below dst, because AddSubkey can move the
// keys being read.
void MergeKey(Key* dst, const Key& src) {
  for (const Value& v : src.values()) dst->SetValue(v.name, v.type, v.data);
  for (const Key& s : src.subkeys()) {
    bool created;
    MergeKey(dst->AddSubkey(s.name(), &created), s);
  }
}

}  // namespace winplat::reg
