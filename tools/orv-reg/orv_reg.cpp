// orv-reg: the registry from the command line. Keys are written HKLM\SOFTWARE\... or
// HKEY_LOCAL_MACHINE\SOFTWARE\...; arguments and output are UTF-8.

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_encoding.h"
#include "platform/win/registry_text.h"

namespace {

using winplat::reg::IsValidUtf8;
using winplat::reg::Utf16FromUtf8;
using winplat::reg::Utf8FromUtf16;

// Exit statuses: 1 when the registry, a file or the output failed, 2 when the command line itself
// was wrong, so a script can tell the two apart.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: orv-reg dump [KEY]\n"
    "       orv-reg get KEY NAME\n"
    "       orv-reg set KEY NAME sz|dword|binary VALUE\n"
    "       orv-reg delete KEY [NAME]\n"
    "       orv-reg import FILE\n"
    "\n"
    "KEY   HKLM\\..., HKCU\\..., HKCR\\... or the full root names (HKEY_LOCAL_MACHINE\\...)\n"
    "NAME  a value name; @ is the key's default value\n"
    "VALUE for dword a decimal or 0x-prefixed number; for binary hexadecimal bytes, optionally\n"
    "      separated by ',' or ' ' (01,02,ff)\n"
    "\n"
    "dump prints keys in the registry file's format; import merges such a file. set makes\n"
    "missing keys; delete removes a value, or a key that has no subkeys.\n"
    "The registry file is $ORV_REGISTRY, else $XDG_CONFIG_HOME/orvalis/registry.reg, else\n"
    "~/.config/orvalis/registry.reg.\n";

// Gives null for a code without a text here, which makes Fail print the number instead.
// ERROR_BADDB has no entry because Fail handles it before it asks for a text.
const char* Describe(LONG code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid name";
    case ERROR_NOT_ENOUGH_MEMORY: return "the registry would grow too large";
    case ERROR_WRITE_PROTECT: return "read-only file system";
    case ERROR_DISK_FULL: return "disk full";
    case ERROR_KEY_DELETED: return "the key was deleted";
    case ERROR_CANTOPEN: return "the registry file cannot be opened";
    case ERROR_CANTREAD: return "the registry file cannot be read";
    default: return nullptr;
  }
}

// Returns the exit status so that a command can end with "return Fail(...)". The argument what
// names the thing that failed, usually the KEY or FILE as the user typed it.
int Fail(const std::string& what, LONG code) {
  if (code == static_cast<LONG>(ERROR_BADDB)) {
    // The reader's own description of the damage may be empty; the colon before it is then left
    // out as well.
    const std::string problem = winplat::RegistryFileProblem();
    std::fprintf(stderr, "orv-reg: %s: malformed registry file%s%s\n", what.c_str(), problem.empty() ? "" : ": ",
                 problem.c_str());
  } else if (const char* text = Describe(code)) {
    std::fprintf(stderr, "orv-reg: %s: %s\n", what.c_str(), text);
  } else {
    std::fprintf(stderr, "orv-reg: %s: error %ld\n", what.c_str(), static_cast<long>(code));
  }
  return kFailed;
}

// A null why prints the usage text alone, as main does when no command is given.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "orv-reg: %s\n", why);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// The root and the rest of a KEY argument.
bool SplitKey(std::string_view arg, HKEY* root, std::u16string* sub) {
  static const struct {
    const char* short_name;
    const char* long_name;
    HKEY key;
  } kRoots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
  // Without a backslash slash is npos and substr takes the whole argument, so "HKLM" alone names
  // the root with an empty subkey. "hklm\SOFTWARE\X" splits into "hklm" and "SOFTWARE\X".
  const size_t slash = arg.find('\\');
  const std::string_view head = arg.substr(0, slash);
  // Only a is raised to upper case, so b must already be upper case, as the names in kRoots are.
  // The folding covers ASCII letters and does not depend on the locale.
  const auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char c = a[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != b[i]) return false;
    }
    return true;
  };
  for (const auto& r : kRoots) {
    if (same(head, r.short_name) || same(head, r.long_name)) {
      *root = r.key;
      *sub = slash == std::string_view::npos ? std::u16string() : Utf16FromUtf8(arg.substr(slash + 1));
      return true;
    }
  }
  // Neither root nor sub has been written at this point; callers must return without using them.
  return false;
}

// The registry keeps a key's default value under the empty name, so "@" becomes an empty string.
std::u16string ValueName(std::string_view arg) { return arg == "@" ? std::u16string() : Utf16FromUtf8(arg); }

// The flush brings out errors that buffering would otherwise hide until exit, such as a full disk.
// Callers turn errno into a message, so nothing may run between a failure here and their reading
// of it.
bool WriteOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// Closes its key on every way out of a command, early error returns included. It cannot be copied,
// since two owners would close the same handle twice.
class OpenedKey {
 public:
  OpenedKey() = default;
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  ~OpenedKey() {
    if (key_) RegCloseKey(key_);
  }
  // For the open and create calls to store the handle in. Use it once per object: a second open
  // would overwrite the first handle without closing it.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The whole export is collected in text before anything is printed, so a failed export leaves
// standard output empty instead of half written.
int Dump(const std::vector<std::string>& args) {
  std::string text;
  LONG r;
  if (args.empty()) {
    r = winplat::RegistryExport(nullptr, &text);
  } else {
    HKEY root;
    std::u16string sub;
    if (!SplitKey(args[0], &root, &sub)) return Usage("unknown root key");
    OpenedKey key;
    r = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.out());
    if (r == ERROR_SUCCESS) r = winplat::RegistryExport(key.get(), &text);
  }
  if (r != ERROR_SUCCESS) return Fail(args.empty() ? "dump" : args[0], r);
  if (!WriteOut(text)) return Fail("standard output", static_cast<LONG>(winplat::ErrorFromErrno(errno)));
  return 0;
}

// The bytes 0x0A 0xFF become "0a,ff", a form ParseBytes reads back, so what get prints for a
// binary value can be passed to set. No bytes give an empty string.
std::string HexBytes(const BYTE* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (i) out.push_back(',');
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0xF]);
  }
  return out;
}

// A value's data as the user reads it: texts as they are (one line per string of a
// REG_MULTI_SZ), a dword in decimal, anything else as hexadecimal bytes.
std::string Show(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    // The data are UTF-16 code units with the low byte first: 41 00 is U+0041. The division drops
    // an odd last byte, which keeps the index 2 * i + 1 inside data.
    std::u16string wide(data.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::string out;
    // For a REG_MULTI_SZ holding a, NUL, b, NUL, NUL the passes take "a" at 0 and "b" at 2, and
    // stop at 4, where an empty string marks the end of the list. Data without a closing NUL are
    // read up to their end, because min turns npos into the size.
    for (size_t start = 0; start < wide.size();) {
      const size_t end = std::min(wide.find(u'\0', start), wide.size());
      if (end == start) break;
      out += Utf8FromUtf16(std::u16string_view(wide).substr(start, end - start)) + '\n';
      if (type != REG_MULTI_SZ) break;
      start = end + 1;
    }
    // An empty single text still prints a blank line, while an empty list prints nothing, so the
    // number of lines equals the number of strings.
    return type == REG_MULTI_SZ || !out.empty() ? out : std::string("\n");
  }
  // A REG_DWORD whose data are not exactly four bytes falls through to the hexadecimal form, so
  // the reads below stay within the data.
  if (type == REG_DWORD && data.size() == 4) {
    // Low byte first: 10 27 00 00 is 0x2710 and prints 10000. The top byte is widened to DWORD
    // before its shift, since 0x80 and above would reach the sign bit of an int.
    const DWORD v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
    return std::to_string(v) + '\n';
  }
  return HexBytes(data.data(), data.size()) + '\n';
}

int Get(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("get needs KEY and NAME");
  HKEY root;
  std::u16string sub;
  if (!SplitKey(args[0], &root, &sub)) return Usage("unknown root key");
  OpenedKey key;
  LONG r = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.out());
  if (r != ERROR_SUCCESS) return Fail(args[0], r);
  const std::u16string name = ValueName(args[1]);
  DWORD type = 0, size = 0;
  std::vector<BYTE> data;
  // Another process may change the value between the two calls: ask again.
  do {
    // With a null buffer the call only reports the size. If the value has grown by the time of the
    // second call, that one answers ERROR_MORE_DATA and the loop starts over with a fresh size.
    r = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (r != ERROR_SUCCESS) break;
    data.resize(size);
    r = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size);
  } while (r == static_cast<LONG>(ERROR_MORE_DATA));
  if (r != ERROR_SUCCESS) return Fail(args[0] + " " + args[1], r);
  // The second call sets size to what it really delivered; a value that shrank in between must not
  // keep stale bytes at its end.
  data.resize(size);
  if (!WriteOut(Show(type, data))) return Fail("standard output", static_cast<LONG>(winplat::ErrorFromErrno(errno)));
  return 0;
}

// "0x1F" gives 31 and "31" gives 31 too. A bare "0x" is too short to count as a prefix and fails
// as a decimal number at the x. A sign, trailing characters or a number above 4294967295 are
// refused.
bool ParseDword(std::string_view text, DWORD* out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Collects digits until a byte is complete: "1,2ff" gives 01, 2f and 0f. Text that is empty or
// holds only separators is valid and yields a value of no bytes. On false, out may already hold
// the bytes read before the bad one.
bool ParseBytes(std::string_view text, std::vector<BYTE>* out) {
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' || text[i] == ' ') continue;
    digits.push_back(text[i]);
    // Separators stand between bytes, so a lone digit before one is a byte of its own.
    if (i + 1 == text.size() || text[i + 1] == ',' || text[i + 1] == ' ' || digits.size() == 2) {
      BYTE b;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), b, 16);
      if (ec != std::errc() || end != digits.data() + digits.size()) return false;
      out->push_back(b);
      digits.clear();
    }
  }
  return true;
}

// VALUE is converted completely before the key is opened or created, so a wrong type or number
// leaves the registry untouched.
int Set(const std::vector<std::string>& args) {
  if (args.size() != 4) return Usage("set needs KEY, NAME, a type and VALUE");
  HKEY root;
  std::u16string sub;
  if (!SplitKey(args[0], &root, &sub)) return Usage("unknown root key");
  DWORD type;
  std::vector<BYTE> data;
  if (args[2] == "sz") {
    type = REG_SZ;
    const std::u16string wide = Utf16FromUtf8(args[3]);
    for (char16_t c : wide) {
      data.push_back(static_cast<BYTE>(c & 0xFF));
      data.push_back(static_cast<BYTE>(c >> 8));
    }
    // The stored size of a text includes its UTF-16 terminator: "ab" becomes 61 00 62 00 00 00.
    data.insert(data.end(), {0, 0});
  } else if (args[2] == "dword") {
    type = REG_DWORD;
    DWORD v;
    if (!ParseDword(args[3], &v)) return Usage("a dword VALUE is a number from 0 to 4294967295");
    // Low byte first whatever the machine's own order, matching how Show puts a dword together:
    // 258 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(v >> (8 * i)));
  } else if (args[2] == "binary") {
    type = REG_BINARY;
    if (!ParseBytes(args[3], &data)) return Usage("a binary VALUE is hexadecimal bytes");
  } else {
    return Usage("the type is sz, dword or binary");
  }
  OpenedKey key;
  LONG r = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(),
                           nullptr);
  if (r != ERROR_SUCCESS) return Fail(args[0], r);
  r = RegSetValueExW(key.get(), ValueName(args[1]).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  if (r != ERROR_SUCCESS) return Fail(args[0] + " " + args[1], r);
  return 0;
}

// The number of arguments decides what goes: KEY and NAME remove one value, KEY alone removes the
// key itself.
int Delete(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Usage("delete needs KEY and at most one NAME");
  HKEY root;
  std::u16string sub;
  if (!SplitKey(args[0], &root, &sub)) return Usage("unknown root key");
  LONG r;
  if (args.size() == 2) {
    OpenedKey key;
    r = RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE, key.out());
    if (r == ERROR_SUCCESS) r = RegDeleteValueW(key.get(), ValueName(args[1]).c_str());
    if (r != ERROR_SUCCESS) return Fail(args[0] + " " + args[1], r);
    return 0;
  }
  // An empty sub means that KEY was only a root name, which would make the call below address the
  // root itself.
  if (sub.empty()) return Usage("a root key cannot be deleted");
  r = RegDeleteKeyW(root, sub.c_str());
  // Caught before Fail, whose text for this code would be a bare "access denied" without telling
  // the user what to do.
  if (r == static_cast<LONG>(ERROR_ACCESS_DENIED)) {
    std::fprintf(stderr, "orv-reg: %s: the key has subkeys; delete them first\n", args[0].c_str());
    return kFailed;
  }
  if (r != ERROR_SUCCESS) return Fail(args[0], r);
  return 0;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("import needs one FILE");
  std::FILE* f = std::fopen(args[0].c_str(), "rb");
  if (!f) return Fail(args[0], static_cast<LONG>(winplat::ErrorFromErrno(errno)));
  std::string text;
  char buffer[65536];
  size_t n;
  // Reading stops once the text is longer than kMaxFileBytes, so a huge or endless input cannot
  // fill memory. The text passes the limit by at most one buffer and is handed on at that length,
  // not cut down to the limit.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= winplat::reg::kMaxFileBytes)
    text.append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike. ferror tells them apart and has
  // to be asked before fclose ends the stream.
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return Fail(args[0], static_cast<LONG>(ERROR_CANTREAD));
  std::string problem;
  const LONG r = winplat::RegistryImport(text, &problem);
  // Printed here because Fail would describe ERROR_BADDB as damage to the registry file, while the
  // problem lies in the file being imported.
  if (r == static_cast<LONG>(ERROR_BADDB) && !problem.empty()) {
    std::fprintf(stderr, "orv-reg: %s: %s\n", args[0].c_str(), problem.c_str());
    return kFailed;
  }
  if (r != ERROR_SUCCESS) return Fail(args[0], r);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  // The argument of import is a file name, which fopen takes as plain bytes in whatever encoding.
  // The other commands convert their arguments to UTF-16, so those are checked once here.
  if (command != "import") {
    for (const std::string& a : args)
      if (!IsValidUtf8(a)) return Usage("arguments must be UTF-8");
  }
  if (command == "dump") return args.size() <= 1 ? Dump(args) : Usage("dump takes at most one KEY");
  if (command == "get") return Get(args);
  if (command == "set") return Set(args);
  if (command == "delete") return Delete(args);
  if (command == "import") return Import(args);
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  return Usage("unknown command");
}
