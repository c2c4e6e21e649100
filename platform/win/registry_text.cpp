/*
 * Reads registration-file text into a Tree and writes a Tree or a single Key back as such text.
 * ParseText runs a Parser once: after the encoding and header checks, key lines go to Section,
 * which points key_ at the named key, and value lines to ValueLine, which stores into key_. Byte
 * lists pull their continuation lines through the same NextLine as the main loop, so line_ stays
 * right for error reports. Writing goes depth-first through AppendKey, with AppendValue choosing
 * the form of each value.
 */
#include "platform/win/registry_text.h"

#include <charconv>
#include <vector>

#include "platform/win/registry_encoding.h"

namespace winplat::reg {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Hexadecimal value lists wrap before this column, as registration files usually do.
constexpr size_t kWrapColumn = 76;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only s is folded, so prefix must be given in lower case: "DWORD:" matches "dword:", but no text
// would match a prefix of "DWORD:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Up to max_digits hexadecimal digits, the whole of s.
bool ParseHex(std::string_view s, size_t max_digits, DWORD* out) {
  if (s.empty() || s.size() > max_digits) return false;
  // The end check refuses digits followed by anything else: "0x1" stops at the x after reading 0
  // and fails. A max_digits of 8 keeps the result within 32 bits.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out, 16);
  return ec == std::errc() && end == s.data() + s.size();
}

// A text that goes on after a zero byte: kept, it would be cut there and its rest lost at the
// next write. Zero bytes at the end are its terminator, however many.
bool ZeroInsideText(std::string_view text) {
  const size_t zero = text.find('\0');
  return zero != std::string_view::npos && text.find_first_not_of('\0', zero) != std::string_view::npos;
}

class Parser {
 public:
  Parser(std::string_view text, Tree* tree, ParseProblem* problem) : text_(text), tree_(tree), problem_(problem) {}

  bool Run() {
    // The mark has to go before the header comparison, which would otherwise fail on the first
    // line. Positions and line numbers count from the text after it.
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) text_.remove_prefix(kByteOrderMark.size());
    if (!CheckEncoding()) return false;
    // This test comes before the header is required, so a blank text succeeds and leaves the tree
    // as it was. With any other content the header must be the very first line; a blank line above
    // it fails.
    if (text_.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
    std::string_view line;
    if (!NextLine(&line) || Trim(line) != kHeader) return Fail("the file does not start with REGEDIT4");
    while (NextLine(&line)) {
      line = Trim(line);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        if (!Section(line)) return false;
      } else if (line.front() == '"' || line.front() == '@') {
        if (!key_) return Fail("a value before the first key");
        if (!ValueLine(line)) return false;
      } else {
        return Fail("unexpected text");
      }
    }
    return true;
  }

 private:
  // Every line is well-formed UTF-8; names the first line that is not.
  bool CheckEncoding() {
    size_t start = 0, line = 1;
    // Cutting at newlines cannot split a character, because the byte 0x0A never occurs inside a
    // multi-byte UTF-8 sequence. The pass counts its own lines, as NextLine has not run yet and
    // line_ is still 0.
    while (start <= text_.size()) {
      size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      if (!IsValidUtf8(text_.substr(start, end - start))) {
        problem_->line = line;
        problem_->what = "the text is not UTF-8";
        return false;
      }
      start = end + 1;
      ++line;
    }
    return true;
  }

  bool NextLine(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    // Only one carriage return is dropped, so CRLF and LF files give the same lines. A last line
    // without a newline is still returned, and pos_ then ends one past the size, which the test at
    // the top accepts.
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end + 1;
    ++line_;
    return true;
  }

  bool Fail(std::string what) {
    problem_->line = line_;
    problem_->what = std::move(what);
    return false;
  }

  bool Section(std::string_view line) {
    // The caller has seen '[' in front, so a line that also ends in ']' has at least two
    // characters and the size - 2 below cannot wrap. A lone "[" fails here.
    if (line.back() != ']') return Fail("a key line without its closing bracket");
    const std::string_view path = line.substr(1, line.size() - 2);
    if (!path.empty() && path.front() == '-') return Fail("removing keys is not supported");
    const size_t slash = path.find('\\');
    // Without a backslash slash is npos and the whole path is taken as the root. RootName gives
    // upper-case names, so the folded text can be compared directly and "hkey_current_user" is
    // accepted.
    const std::string root_fold = FoldName(path.substr(0, slash));
    int root = -1;
    for (int r = 0; r < kRootCount; ++r)
      if (root_fold == RootName(r)) root = r;
    if (root < 0) return Fail("unknown root key");
    std::vector<std::string> names;
    // SplitKeyPath takes an empty text as no names, so "HKEY_CURRENT_USER\" would pass for the
    // root itself; the first half of the condition refuses it.
    if (slash != std::string_view::npos && (slash + 1 == path.size() || !SplitKeyPath(path.substr(slash + 1), &names)))
      return Fail("invalid key name");
    if (names.size() > kMaxKeyDepth) return Fail("keys nested too deep");
    // The walk starts from the root for each section, because AddSubkey can move the keys of a
    // vector and leave older pointers dangling. key_ then stays good for the value lines that
    // follow, as they add no keys. A section that appears twice goes on filling the same key.
    key_ = &tree_->roots[root];
    for (const std::string& n : names) {
      bool created;
      key_ = key_->AddSubkey(n, &created);
    }
    return true;
  }

  // A quoted text starting at line[*pos]; moves *pos past the closing quote.
  bool Quoted(std::string_view line, size_t* pos, std::string* out) {
    size_t i = *pos + 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\') {
        if (++i == line.size()) break;
        if (line[i] != '\\' && line[i] != '"') return Fail("unknown escape in a quoted text");
      }
      out->push_back(line[i]);
    }
    if (i >= line.size()) return Fail("a quoted text without its closing quote");
    *pos = i + 1;
    return true;
  }

  bool ValueLine(std::string_view line) {
    std::string name;
    // For '@' the name stays empty and the rest starts after that one character. A quoted empty
    // name, "", ends up as the same default value.
    size_t pos = 1;
    if (line.front() == '"') {
      pos = 0;
      if (!Quoted(line, &pos, &name)) return false;
      if (!IsValidValueName(name)) return Fail("invalid value name");
    }
    std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return Fail("'=' expected after the value name");
    rest = Trim(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') {
      std::string text;
      pos = 0;
      if (!Quoted(rest, &pos, &text)) return false;
      if (!Trim(rest.substr(pos)).empty()) return Fail("text after the closing quote");
      // This has to come before NormalizeText, which cuts at the first zero and would drop the
      // remainder without an error.
      if (ZeroInsideText(text)) return Fail("a zero byte inside a text");
      key_->SetValue(name, 1, NormalizeText(1, std::move(text)));
      return true;
    }
    if (StartsWithNoCase(rest, "dword:")) {
      DWORD v;
      if (!ParseHex(Trim(rest.substr(6)), 8, &v)) return Fail("a dword needs one to eight hexadecimal digits");
      std::string data(4, '\0');
      // The lowest byte goes first: dword:0000002a is stored as 2a 00 00 00. AppendValue rebuilds
      // the number from the last byte down.
      for (int i = 0; i < 4; ++i) data[i] = static_cast<char>(v >> (8 * i));
      key_->SetValue(name, 4, std::move(data));
      return true;
    }
    DWORD type = 3;
    if (StartsWithNoCase(rest, "hex:")) {
      rest.remove_prefix(4);
    } else if (StartsWithNoCase(rest, "hex(")) {
      // The prefix "hex(" holds no closing bracket, so close is at least 4 and the length close -
      // 4 cannot wrap. "hex():" gives an empty number, which ParseHex refuses.
      const size_t close = rest.find("):");
      if (close == std::string_view::npos || !ParseHex(rest.substr(4, close - 4), 8, &type))
        return Fail("hex(type): needs a hexadecimal type");
      rest.remove_prefix(close + 2);
    } else {
      if (!rest.empty() && rest.front() == '-') return Fail("removing values is not supported");
      return Fail("unknown kind of value");
    }
    std::string data;
    if (!HexList(rest, &data)) return false;
    if (IsTextType(type)) {
      if (!IsValidUtf8(data)) return Fail("a text value that is not UTF-8");
      // Type 7 is exempt because zeros separate its strings. For types 1 and 2 missing terminators
      // are added below, so hex(1):61 is stored as 61 00.
      if (type != 7 && ZeroInsideText(data)) return Fail("a zero byte inside a text");
      data = NormalizeText(type, std::move(data));
    }
    key_->SetValue(name, type, std::move(data));
    return true;
  }

  // Comma-separated bytes of two hexadecimal digits; a line ending in a backslash goes on in
  // the next one.
  bool HexList(std::string_view rest, std::string* data) {
    for (;;) {
      rest = Trim(rest);
      // The backslash is taken off before the bytes are split, or it would become part of the last
      // token. An empty list is accepted: "hex:" gives a value with no data.
      const bool more = !rest.empty() && rest.back() == '\\';
      if (more) rest = Trim(rest.substr(0, rest.size() - 1));
      size_t start = 0;
      while (start < rest.size()) {
        size_t comma = rest.find(',', start);
        const bool last = comma == std::string_view::npos;
        if (last) comma = rest.size();
        const std::string_view token = Trim(rest.substr(start, comma - start));
        DWORD byte;
        if (!ParseHex(token, 2, &byte)) return Fail("a byte needs one or two hexadecimal digits");
        data->push_back(static_cast<char>(byte));
        if (last) break;
        start = comma + 1;
        // A comma at the end is right only when another line follows: "01,02,\" goes on, while
        // "01,02," fails.
        if (start == rest.size() && !more) return Fail("a byte list ends with a comma");
      }
      if (!more) return true;
      if (!NextLine(&rest)) return Fail("a byte list goes on past the end of the text");
    }
  }

  std::string_view text_;
  Tree* tree_;
  ParseProblem* problem_;
  size_t pos_ = 0;
  size_t line_ = 0;
  Key* key_ = nullptr;
};

void AppendQuoted(std::string* out, std::string_view s) {
  out->push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// A REG_SZ without control characters fits between quotes on one line.
bool FitsQuoted(const Value& v) {
  // AppendValue writes all but the last byte, taking that for the terminator, so data must have at
  // least one byte. The loop below skips the terminator too; a zero anywhere earlier counts as a
  // control character and sends the value to the hex form.
  if (v.type != 1 || v.data.empty()) return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i)
    if (static_cast<unsigned char>(v.data[i]) < 0x20) return false;
  return true;
}

void AppendValue(std::string* out, const Value& v) {
  const size_t line_start = out->size();
  if (v.name.empty())
    out->push_back('@');
  else
    AppendQuoted(out, v.name);
  out->push_back('=');
  static constexpr char kDigits[] = "0123456789abcdef";
  if (FitsQuoted(v)) {
    AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == 4 && v.data.size() == 4) {
    *out += "dword:";
    DWORD word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(v.data[i]);
    for (int shift = 28; shift >= 0; shift -= 4) out->push_back(kDigits[(word >> shift) & 0xF]);
  } else {
    if (v.type == 3) {
      *out += "hex:";
    } else {
      char digits[8];
      const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v.type, 16);
      *out += "hex(";
      out->append(digits, end);
      *out += "):";
    }
    size_t column = out->size() - line_start;
    for (size_t i = 0; i < v.data.size(); ++i) {
      if (i > 0) {
        out->push_back(',');
        // The test runs after each comma. In "@=hex:" the prefix takes 6 columns, so the comma
        // after byte 24 reaches 78 and the line breaks there; continued lines start at column 2
        // and hold 25 bytes, reaching 77.
        if (++column >= kWrapColumn) {
          *out += "\\\n  ";
          column = 2;
        }
      }
      const auto b = static_cast<unsigned char>(v.data[i]);
      out->push_back(kDigits[b >> 4]);
      out->push_back(kDigits[b & 0xF]);
      column += 2;
    }
  }
  out->push_back('\n');
}

// Each level of keys takes one level of recursion; the parser admits at most kMaxKeyDepth of them.
// A root without values gets no section, but its subkeys are still written, with full paths.
void AppendKey(std::string* out, const Key& key, const std::string& path, bool is_root) {
  if (!is_root || !key.values().empty()) {
    *out += '[' + path + "]\n";
    for (const Value& v : key.values()) AppendValue(out, v);
    out->push_back('\n');
  }
  for (const Key& sub : key.subkeys()) AppendKey(out, sub, path + '\\' + sub.name(), false);
}

}  // namespace

bool ParseText(std::string_view text, Tree* tree, ParseProblem* problem) {
  return Parser(text, tree, problem).Run();
}

std::string FormatTree(const Tree& tree) {
  std::string out(kHeader);
  out += "\n\n";
  for (const Key& root : tree.roots) AppendKey(&out, root, root.name(), true);
  return out;
}

std::string FormatKey(const Key& key, const std::string& path) {
  std::string out(kHeader);
  out += "\n\n";
  // A path without a backslash names a root, which is then left out when it has no values, just as
  // in FormatTree.
  AppendKey(&out, key, path, path.find('\\') == std::string::npos);
  return out;
}

}  // namespace winplat::reg
