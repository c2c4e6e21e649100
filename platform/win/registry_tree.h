// The registry's keys and values in memory. Names are UTF-8 and keep the case they were
// created with; lookups compare them without case (ASCII and Latin-1 letters).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win/win_types.h"

namespace winplat::reg {

// The roots in the order the file lists them.
enum RootIndex { kClassesRoot = 0, kCurrentUser = 1, kLocalMachine = 2, kRootCount = 3 };
const char* RootName(int root);

// The platform's limits: a key name of at most 255 UTF-16 units, at most 512 levels of keys
// below a root, a value name of at most 16383 units.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxValueNameLength = 16383;

// The name upper-cased through the Latin-1 case mapping; equal folds mean equal names, and
// their byte order is the order in which subkeys are listed.
std::string FoldName(std::string_view name);

// A key name is not empty, has no backslash and no control character, and fits the limit.
bool IsValidKeyName(std::string_view name);
// A value name (empty for the default value) has no control character and fits the limit.
bool IsValidValueName(std::string_view name);

// Splits "a\b\c" into its names. Empty text gives no names; one trailing backslash is
// allowed. False for an empty name inside the path or an invalid key name.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* names);

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ hold text; their data is kept as UTF-8 with the
// terminators the type needs.
bool IsTextType(DWORD type);
// Text data as stored: REG_SZ and REG_EXPAND_SZ end at their first zero, which is always
// present; a REG_MULTI_SZ that is not empty ends with two zeros.
std::string NormalizeText(DWORD type, std::string text);

struct Value {
  std::string name;  // empty for the key's default value
  DWORD type = 0;
  std::string data;  // raw bytes; UTF-8 text for the text types
};

class Key {
 public:
  Key() = default;
  explicit Key(std::string_view name);

  const std::string& name() const { return name_; }
  const std::string& fold() const { return fold_; }
  const std::vector<Key>& subkeys() const { return subkeys_; }  // ordered by fold
  const std::vector<Value>& values() const { return values_; }  // in the order first set

  Key* FindSubkey(std::string_view name);
  const Key* FindSubkey(std::string_view name) const;
  // The existing subkey of that name, or a new one; *created says which.
  Key* AddSubkey(std::string_view name, bool* created);
  bool RemoveSubkey(std::string_view name);

  Value* FindValue(std::string_view name);
  const Value* FindValue(std::string_view name) const;
  // Sets or replaces a value; a replaced value keeps its place and the case of its name.
  // False when the value already held exactly this type and data.
  bool SetValue(std::string_view name, DWORD type, std::string data);
  bool RemoveValue(std::string_view name);

 private:
  size_t SubkeyPosition(const std::string& fold) const;
  void IndexValues();

  std::string name_;
  std::string fold_;
  std::vector<Key> subkeys_;
  std::vector<Value> values_;
  std::unordered_map<std::string, size_t> value_index_;  // fold of the name to position
};

struct Tree {
  Key roots[kRootCount];
  Tree();
};

// The key at names below the root, or null.
Key* FindKey(Tree* tree, int root, const std::vector<std::string>& names);
const Key* FindKey(const Tree& tree, int root, const std::vector<std::string>& names);

// Copies every key and value of src into dst; values of the same name are replaced.
void MergeKey(Key* dst, const Key& src);

}  // namespace winplat::reg
