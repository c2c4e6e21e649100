/*
 * Runs a registry script in stages: the text is cut into tokens, the tokens become a tree of roots
 * and keys, and the tree is walked to write the registration or take it back. RunRegistryScript
 * drives this, and has Parser build the whole tree in memory before Register or Unregister
 * recurses through it, so a script that does not parse leaves the registry as it was. Registry
 * errors travel as LONG codes and are turned into an HRESULT at the end. The two public delete
 * functions remove keys for these walks and can also be called on their own.
 */
#include "platform/com/registrar.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/error.h"

namespace {

// Deeper nesting than any registration needs is refused rather than followed.
constexpr int kMaxDepth = 64;

// The text already has its replacements made. The line is the one the token starts on, counted
// from 1, so an error in a quoted text that spans lines is reported at its opening quote.
struct Token {
  enum Kind { kWord, kQuoted, kEquals, kOpen, kClose, kEnd } kind;
  std::string text;
  int line;
};

// The type decides which of text and number SetValue writes; the other keeps its initial state.
struct Value {
  std::string name;  // empty: the key's default value
  DWORD type = REG_SZ;
  std::string text;
  DWORD number = 0;
};

// One node of the tree, holding its subkeys by value. Register treats kPlain and kNoRemove alike;
// the two differ only in Unregister.
struct Key {
  enum Mode { kPlain, kNoRemove, kForceRemove, kDelete } mode = kPlain;
  std::string name;
  bool has_default = false;
  // Its name is left empty by the parser, which is what makes SetValue write it as the key's
  // default value.
  Value default_value;
  std::vector<Value> values;
  std::vector<Key> children;
};

struct Root {
  HKEY hkey;
  std::vector<Key> keys;
};

// Just these four bytes separate words, whatever the locale. A no-break space (0xA0 in code page
// 1252) therefore stays part of a word.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes from 0x80 up, such as accented letters, from turning negative where
    // char is signed.
    if (winplat::FoldLatin1(static_cast<unsigned char>(a[i])) != winplat::FoldLatin1(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view text, std::span<const winplat::ScriptReplacement> replacements)
      : text_(text), replacements_(replacements) {}

  // Tokenizes the whole text first, then reads root blocks until kEnd. Tokens and position are not
  // reset, so one Parser serves one call. After a failure roots may hold the blocks read so far,
  // and the caller has to drop them.
  bool Parse(std::vector<Root>* roots) {
    if (!Tokenize()) return false;
    while (Peek().kind != Token::kEnd) {
      const Token root = Next();
      Root r{};
      if (root.kind != Token::kWord || !RootKey(root.text, &r.hkey)) return Fail(root, "a root key is expected");
      if (!Expect(Token::kOpen, "'{' is expected after the root key") || !Keys(&r.keys, 1)) return false;
      roots->push_back(std::move(r));
    }
    return true;
  }

  const std::string& problem() const { return problem_; }

 private:
  // Keeps only the first problem. It answers false in each case, so a caller can return its result
  // directly.
  bool Fail(const Token& at, const std::string& why) {
    if (problem_.empty()) problem_ = "line " + std::to_string(at.line) + ": " + why;
    return false;
  }

  static bool RootKey(std::string_view word, HKEY* out) {
    if (SameWord(word, "HKCR") || SameWord(word, "HKEY_CLASSES_ROOT"))
      *out = HKEY_CLASSES_ROOT;
    else if (SameWord(word, "HKCU") || SameWord(word, "HKEY_CURRENT_USER"))
      *out = HKEY_CURRENT_USER;
    else if (SameWord(word, "HKLM") || SameWord(word, "HKEY_LOCAL_MACHINE"))
      *out = HKEY_LOCAL_MACHINE;
    else
      return false;
    return true;
  }

  // Replaces %NAME% in one token's text.
  bool Substitute(const std::string& raw, int line, std::string* out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out->push_back(raw[i]);
        continue;
      }
      const size_t end = raw.find('%', i + 1);
      if (end == std::string::npos) return Fail(Token{Token::kWord, "", line}, "a '%' is not closed");
      const std::string_view name(raw.data() + i + 1, end - i - 1);
      if (name.empty()) {
        out->push_back('%');
      } else {
        const winplat::ScriptReplacement* found = nullptr;
        // The search does not stop at a match, so of several replacements with the same name the
        // last one wins.
        for (const auto& r : replacements_) {
          if (SameWord(r.name, name)) found = &r;
        }
        if (!found) return Fail(Token{Token::kWord, "", line}, "no value for %" + std::string(name) + "%");
        *out += found->value;
      }
      // Scanning goes on after the closing '%' of the raw text, so a '%' inside a replacement
      // value is not expanded again. With a%%b, i moves from 1 to 2, one '%' is written and b
      // follows.
      i = end;
    }
    return true;
  }

  // Replacement happens here, after a token's bounds are found, so spaces, quotes or braces inside
  // a replacement value cannot split the token. The list ends with one kEnd token, which Peek and
  // Next rely on.
  bool Tokenize() {
    int line = 1;
    size_t i = 0;
    while (true) {
      while (i < text_.size() && IsSpace(text_[i])) {
        if (text_[i] == '\n') ++line;
        ++i;
      }
      if (i == text_.size()) break;
      const char c = text_[i];
      // A brace right before a hex digit opens a bare GUID name, not a block.
      const bool guid_name =
          c == '{' && i + 1 < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[i + 1]));
      if (c == '=' || (c == '{' && !guid_name) || c == '}') {
        tokens_.push_back({c == '='   ? Token::kEquals
                           : c == '{' ? Token::kOpen
                                      : Token::kClose,
                           std::string(1, c), line});
        ++i;
        continue;
      }
      std::string raw;
      Token::Kind kind = Token::kWord;
      const int start_line = line;
      if (c == '\'') {
        kind = Token::kQuoted;
        ++i;
        while (true) {
          if (i == text_.size()) return Fail(Token{kind, "", start_line}, "a quoted text is not closed");
          if (text_[i] == '\'') {
            // A doubled quote adds one quote and the text goes on: 'it''s' gives it's. A single
            // quote ends the text.
            if (i + 1 < text_.size() && text_[i + 1] == '\'') {
              raw.push_back('\'');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text_[i] == '\n') ++line;
          raw.push_back(text_[i++]);
        }
      } else {
        // A GUID name keeps its closing brace.
        if (guid_name) raw.push_back(text_[i++]);
        while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '=' && text_[i] != '{' && text_[i] != '\'') {
          raw.push_back(text_[i++]);
          // In a plain word such as abc} the brace is taken off again and i steps back onto it, so
          // the next round of the outer loop makes it a kClose token.
          if (raw.back() == '}') {
            if (!guid_name) {
              raw.pop_back();
              --i;
            }
            break;
          }
        }
      }
      std::string text;
      if (!Substitute(raw, start_line, &text)) return false;
      tokens_.push_back({kind, std::move(text), start_line});
    }
    tokens_.push_back({Token::kEnd, "", line});
    return true;
  }

  const Token& Peek() const { return tokens_[pos_]; }
  // The position never moves past the last token, so reading on after the end gives kEnd again
  // instead of running off the vector. The references stay valid because no token is added once
  // Tokenize is done.
  const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool Expect(Token::Kind kind, const char* why) {
    const Token& t = Next();
    return t.kind == kind || Fail(t, why);
  }

  static bool IsName(const Token& t) { return t.kind == Token::kWord || t.kind == Token::kQuoted; }
  static bool IsKeyword(const Token& t, std::string_view word) {
    return t.kind == Token::kWord && SameWord(t.text, word);
  }

  // "= type data" after a name.
  bool TypedData(Value* value) {
    const Token& type = Next();
    const Token& data = Next();
    if (!IsName(data)) return Fail(data, "data are expected after the type");
    if (IsKeyword(type, "s")) {
      value->type = REG_SZ;
      value->text = data.text;
      return true;
    }
    if (IsKeyword(type, "d")) {
      value->type = REG_DWORD;
      std::string_view digits = data.text;
      int base = 10;
      // With 0x1F the prefix is dropped and 1F is read in base 16, giving 31. A lone 0x is too
      // short for this branch, is read as decimal and fails at the x.
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
      }
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value->number, base);
      // The whole text has to be consumed and fit 32 bits: 12a stops early, 4294967296 is out of
      // range, and a minus sign is not accepted for an unsigned number.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return Fail(data, "'" + data.text + "' is not a 32-bit number");
      return true;
    }
    return Fail(type, "the type is s or d");
  }

  // Reads entries up to the '}' that closes the block; the caller has already taken the '{'. A
  // root's block has depth 1, so 64 nested blocks are read and the 65th is refused. That also
  // bounds the recursion of Register and Unregister over the tree.
  bool Keys(std::vector<Key>* keys, int depth) {
    if (depth > kMaxDepth) return Fail(Peek(), "keys nest too deeply");
    while (true) {
      const Token& t = Next();
      if (t.kind == Token::kClose) return true;
      if (t.kind == Token::kEnd) return Fail(t, "a '}' is missing");
      if (IsKeyword(t, "val")) {
        const Token& name = Next();
        if (!IsName(name)) return Fail(name, "a value name is expected after val");
        // At depth 1 no key is open and values_ is still null, so this check has to come before
        // the push below.
        if (depth == 1) return Fail(name, "a value belongs inside a key");
        Value value;
        value.name = name.text;
        if (!Expect(Token::kEquals, "'=' is expected after the value name") || !TypedData(&value)) return false;
        values_->push_back(std::move(value));
        continue;
      }
      Key key;
      const Token* name = &t;
      // Only a bare word counts as a marker, so a key that is really called Delete has to be
      // written in quotes.
      if (IsKeyword(t, "NoRemove"))
        key.mode = Key::kNoRemove;
      else if (IsKeyword(t, "ForceRemove"))
        key.mode = Key::kForceRemove;
      else if (IsKeyword(t, "Delete"))
        key.mode = Key::kDelete;
      if (key.mode != Key::kPlain) name = &Next();
      if (!IsName(*name)) return Fail(*name, "a key name is expected");
      // Each node stands for exactly one registry level. An empty name would address the parent
      // itself, and a backslash would create levels that Unregister knows nothing about.
      if (name->text.empty() || name->text.find('\\') != std::string::npos)
        return Fail(*name, "'" + name->text + "' is not a key name");
      key.name = name->text;
      if (Peek().kind == Token::kEquals) {
        Next();
        key.has_default = true;
        if (!TypedData(&key.default_value)) return false;
      }
      if (Peek().kind == Token::kOpen) {
        Next();
        // The pointer is put back after the nested block, so that a val following a subkey's '}'
        // goes to the enclosing key. Otherwise it would point into a Key that has since been moved
        // away.
        std::vector<Value>* outer_values = values_;
        values_ = &key.values;
        const bool ok = Keys(&key.children, depth + 1);
        values_ = outer_values;
        if (!ok) return false;
      }
      keys->push_back(std::move(key));
    }
  }

  std::string_view text_;
  std::span<const winplat::ScriptReplacement> replacements_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::vector<Value>* values_ = nullptr;  // where the values of the key being read go
  std::string problem_;
};

// ERROR_SUCCESS becomes S_OK, and an error such as 5 (access denied) becomes 0x80070005.
HRESULT Result(LONG code) { return HRESULT_FROM_WIN32(static_cast<DWORD>(code)); }

LONG SetValue(HKEY key, const Value& v) {
  if (v.type == REG_DWORD)
    return RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v.number), sizeof v.number);
  // The size of a REG_SZ value includes the terminating null, so Both is written as 5 bytes.
  return RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(v.text.c_str()), static_cast<DWORD>(v.text.size() + 1));
}

// Writes a key before its subkeys, since each subkey is created through its parent's open handle.
// RegCreateKeyExA opens a key that already exists, so registering twice works. The first error
// ends the loops, but the handle is still closed.
LONG Register(HKEY parent, const Key& key) {
  if (key.mode == Key::kDelete || key.mode == Key::kForceRemove) {
    const LONG deleted = winplat::DeleteRegistryTree(parent, key.name);
    // A missing key is no error, because there is then nothing to clear away.
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return deleted;
    if (key.mode == Key::kDelete) return ERROR_SUCCESS;
  }
  HKEY hkey = nullptr;
  LONG r = RegCreateKeyExA(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &hkey, nullptr);
  if (r != ERROR_SUCCESS) return r;
  if (key.has_default) r = SetValue(hkey, key.default_value);
  for (size_t i = 0; r == ERROR_SUCCESS && i < key.values.size(); ++i) r = SetValue(hkey, key.values[i]);
  for (size_t i = 0; r == ERROR_SUCCESS && i < key.children.size(); ++i) r = Register(hkey, key.children[i]);
  RegCloseKey(hkey);
  return r;
}

// Folds a step's code into the running result: the earliest real error is kept, and a missing key
// or value counts as success.
LONG FirstFailure(LONG first, LONG next) {
  if (first != ERROR_SUCCESS) return first;
  return next == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : next;
}

// Goes on after errors and returns the first. Subkeys and values go before the key itself, because
// DeleteRegistryKeyIfEmpty leaves a key that still holds something, such as a NoRemove subkey.
LONG Unregister(HKEY parent, const Key& key) {
  if (key.mode == Key::kDelete) return ERROR_SUCCESS;
  if (key.mode == Key::kForceRemove) return FirstFailure(ERROR_SUCCESS, winplat::DeleteRegistryTree(parent, key.name));
  HKEY hkey = nullptr;
  const LONG opened = RegOpenKeyExA(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, &hkey);
  if (opened != ERROR_SUCCESS) return FirstFailure(ERROR_SUCCESS, opened);
  LONG result = ERROR_SUCCESS;
  for (size_t i = key.children.size(); i-- > 0;) result = FirstFailure(result, Unregister(hkey, key.children[i]));
  for (const Value& v : key.values)
    result = FirstFailure(result, RegDeleteValueA(hkey, v.name.empty() ? nullptr : v.name.c_str()));
  if (key.mode == Key::kPlain && key.has_default) result = FirstFailure(result, RegDeleteValueA(hkey, nullptr));
  RegCloseKey(hkey);
  if (key.mode == Key::kPlain) result = FirstFailure(result, winplat::DeleteRegistryKeyIfEmpty(parent, key.name));
  return result;
}

}  // namespace

namespace winplat {

LONG DeleteRegistryTree(HKEY parent, const std::string& name) {
  HKEY hkey = nullptr;
  LONG r = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &hkey);
  if (r != ERROR_SUCCESS) return r;
  // Subkeys are taken from the front, since each deletion moves the rest up.
  while (r == ERROR_SUCCESS) {
    // Room for the longest key name the registry allows, 255 characters, and its null.
    char child[256];
    DWORD length = sizeof child;
    r = RegEnumKeyExA(hkey, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_SUCCESS) r = DeleteRegistryTree(hkey, child);
  }
  // ERROR_NO_MORE_ITEMS is the normal way out of the loop and means the key has no subkeys left;
  // any other code skips the deletion and is returned. The empty name addresses the opened key
  // itself.
  if (r == ERROR_NO_MORE_ITEMS) r = RegDeleteKeyA(hkey, "");
  RegCloseKey(hkey);
  return r;
}

std::string RegistryHexName(DWORD value) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // The lowest digit is taken first and put in front: 0x409 yields 9, then 09, then 409. Testing
  // at the end of the loop makes zero come out as 0 and not as an empty text.
  do {
    text.insert(text.begin(), kHex[value & 0xF]);
    value >>= 4;
  } while (value);
  return text;
}

LONG DeleteRegistryKeyIfEmpty(HKEY parent, const std::string& name) {
  HKEY hkey = nullptr;
  LONG r = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &hkey);
  if (r != ERROR_SUCCESS) return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
  DWORD subkeys = 0, values = 0;
  r = RegQueryInfoKeyA(hkey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr);
  if (r == ERROR_SUCCESS && subkeys == 0 && values == 0) r = RegDeleteKeyA(hkey, "");
  RegCloseKey(hkey);
  return r;
}

HRESULT RunRegistryScript(std::string_view script, bool register_entries,
                          std::span<const ScriptReplacement> replacements, std::string* problem) {
  std::string text;
  if (!Utf8ToCp1252(script, &text)) {
    if (problem) *problem = "the script is not UTF-8 text that code page 1252 can show";
    return DISP_E_EXCEPTION;
  }
  // The parser only views this text, so the string has to outlive it.
  Parser parser(text, replacements);
  std::vector<Root> roots;
  if (!parser.Parse(&roots)) {
    if (problem) *problem = parser.problem();
    return DISP_E_EXCEPTION;
  }
  LONG result = ERROR_SUCCESS;
  if (register_entries) {
    for (const Root& root : roots) {
      for (const Key& key : root.keys) {
        // Nothing is rolled back here: keys written before the failure stay.
        if ((result = Register(root.hkey, key)) != ERROR_SUCCESS) return Result(result);
      }
    }
    return S_OK;
  }
  // Roots and their keys are undone in the reverse of the order in which they were registered.
  for (size_t r = roots.size(); r-- > 0;) {
    for (size_t k = roots[r].keys.size(); k-- > 0;)
      result = FirstFailure(result, Unregister(roots[r].hkey, roots[r].keys[k]));
  }
  return Result(result);
}

}  // namespace winplat
