/*
 * Drives the registry calls against a text file named by ORV_REGISTRY, checking both what the
 * calls answer and what the file holds. The fixture gives each test an empty folder and a file
 * name of its own; Create and Open return handles that the test closes. Since a process may keep
 * what it has read, tests that care about the file point the variable at a copy or let another
 * process look, through fork or the orv-reg tool. Further tests cover damaged files, simultaneous
 * readers and writers, and writes that can't be finished.
 */
#include "platform/win/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/error.h"

namespace fs = std::filesystem;

namespace {

// The calls answer LONG; the error constants are DWORD.
DWORD Code(LONG r) { return static_cast<DWORD>(r); }

// Takes numbers, so that zero bytes and bytes above 127 can be listed without the length counts a
// string literal would need.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Gives the low byte of each unit first, as the wide calls expect their data: U+03A9 becomes A9
// 03. No terminator is added; callers that want one put it in the text.
std::string Utf16Bytes(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) {
    s.push_back(static_cast<char>(c & 0xFF));
    s.push_back(static_cast<char>(c >> 8));
  }
  return s;
}

// Passes exactly the bytes of data. A literal such as "abc" therefore goes in as three bytes
// without its zero, and tests that want the zero build the string with an explicit length.
LONG SetA(HKEY key, const char* name, DWORD type, std::string_view data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

// The size is in bytes here too, not in characters, so data has to be UTF-16 bytes such as
// Utf16Bytes makes.
LONG SetW(HKEY key, const char16_t* name, DWORD type, std::string_view data) {
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

// What a query gave back. When the value isn't found, data stays empty, so a test that compares
// data alone with a non-empty text still fails.
struct Read {
  DWORD code = ERROR_SUCCESS;
  DWORD type = 0;
  std::string data;
};

// Asks for the size, then the data; again when another process changed the value between.
Read QueryA(HKEY key, const char* name) {
  Read r;
  do {
    // The call overwrites the size, so each round starts with a fresh one.
    DWORD size = 0;
    r.code = Code(RegQueryValueExA(key, name, nullptr, &r.type, nullptr, &size));
    if (r.code != ERROR_SUCCESS) return r;
    // An empty value still goes through the second call with a real pointer: data() of an empty
    // string isn't null, so the call is a read into zero bytes and not another question about the
    // size.
    r.data.assign(size, '\0');
    r.code = Code(RegQueryValueExA(key, name, nullptr, &r.type, reinterpret_cast<BYTE*>(r.data.data()), &size));
    r.data.resize(size);
  } while (r.code == ERROR_MORE_DATA);
  return r;
}

// The wide twin of QueryA. Sizes are still in bytes, so data holds two bytes for each UTF-16 unit,
// the terminator included.
Read QueryW(HKEY key, const char16_t* name) {
  Read r;
  do {
    DWORD size = 0;
    r.code = Code(RegQueryValueExW(key, name, nullptr, &r.type, nullptr, &size));
    if (r.code != ERROR_SUCCESS) return r;
    r.data.assign(size, '\0');
    r.code = Code(RegQueryValueExW(key, name, nullptr, &r.type, reinterpret_cast<BYTE*>(r.data.data()), &size));
    r.data.resize(size);
  } while (r.code == ERROR_MORE_DATA);
  return r;
}

// Asks for index 0, 1, 2 and so on until the call reports the end. Another error also leaves the
// loop, which would otherwise go on for ever with the same failure.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[300];
    // In: the room in the buffer with the zero. Out: the name's length without it, so it must be
    // set again for each index.
    DWORD length = sizeof name;
    const DWORD r = Code(RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr));
    if (r == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(r, ERROR_SUCCESS);
    if (r != ERROR_SUCCESS) break;
    EXPECT_EQ(length, std::strlen(name));
    names.emplace_back(name);
  }
  return names;
}

// Works like SubkeyNames, for values. The default value appears as an empty name. Type and data
// aren't asked for, so the size of a value's data can't make the call fail.
std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[300];
    DWORD length = sizeof name;
    const DWORD r = Code(RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr));
    if (r == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(r, ERROR_SUCCESS);
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  return names;
}

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file that
// can't be opened gives an empty string, not a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces a file the way the store does, so that its reader always sees a new inode.
void ReplaceFile(const std::string& path, std::string_view text) {
  // The new text lies beside its target, so the rename stays within one file system and swaps the
  // file in a single step.
  const std::string temp = path + ".test-new";
  {
    // The inner block closes the stream, and so flushes it, before the rename puts the file in
    // place.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
}

// exit_code stays -1 when the tool couldn't be started by fork or was ended by a signal; 127 means
// that its output or the program itself couldn't be opened.
struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the built orv-reg with the test's environment.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& scratch) {
  // Output goes to files and not to pipes: the parent can wait for the end first and read
  // afterwards, and a long dump can't block on a full pipe.
  const std::string out_path = scratch + "/tool.out", err_path = scratch + "/tool.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    // Holds bare pointers into args, which stay valid because the child has its own copy of the
    // memory until execv replaces it.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORV_REG_TOOL));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORV_REG_TOOL, argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

// Fixture with a private folder and registry file for each test. file_ is the path first given to
// the store; after ReadBackFromFile the store works on a copy, while file_ still names the
// original.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orv-registry-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/registry.reg";
    // The file itself isn't made here: a test starts from a missing file, which counts as an empty
    // registry.
    ASSERT_EQ(setenv("ORV_REGISTRY", file_.c_str(), 1), 0);
  }

  void TearDown() override {
    unsetenv("ORV_REGISTRY");
    // A test may have taken the write permission from the folder, and without it the files inside
    // couldn't be removed.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }

  // Makes the key or opens it if it is there, along with missing keys on the way: "Del\\Mid\\Leaf"
  // makes three. A failure is recorded but doesn't stop the test, and the handle returned is then
  // null.
  HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(Code(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)),
              ERROR_SUCCESS);
    return key;
  }

  // Reads by default, so a test that wants to change something has to ask for more rights. The
  // caller closes the handle.
  HKEY Open(HKEY root, const char* path, REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(Code(RegOpenKeyExA(root, path, 0, access, &key)), ERROR_SUCCESS);
    return key;
  }

  // Points the store at a copy of its file: every later read comes from what was written.
  void ReadBackFromFile() {
    // The counter gives each copy a new name: copy_file refuses an existing target, and an unused
    // path can't match anything the process has kept.
    const std::string copy = dir_ + "/copy" + std::to_string(++copies_) + ".reg";
    fs::copy_file(file_, copy);
    ASSERT_EQ(setenv("ORV_REGISTRY", copy.c_str(), 1), 0);
  }

  // Finds what a write might have left behind, by ".tmp" anywhere in the name. The lock file stays
  // in the folder on purpose and doesn't match.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
    return found;
  }

  std::string dir_;
  std::string file_;
  int copies_ = 0;
};

TEST_F(Registry, ValueTypesRoundTripThroughTheFile) {
  std::string all_bytes;
  // All 256 byte values, so that none is changed or dropped on the way through the text file.
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    std::string stored;  // as the narrow query gives it back
  };
  // Text gains a missing zero and ends at its first one: "abc" comes back as 4 bytes, "ab\0cd\0"
  // as the 3 bytes of "ab\0". A list of texts is completed to two closing zeros, so the 4 bytes
  // "a\0bc" become 6. Other types come back byte for byte, even a REG_DWORD of two bytes or a type
  // number without a name.
  const std::vector<Case> cases = {
      {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
      {"Path", REG_SZ, std::string("C:\\Program Files\\\"x\"\0", 21), std::string("C:\\Program Files\\\"x\"\0", 21)},
      {"Latin1 \xC4\x80", REG_SZ, std::string("\xE4\x80\x81\xFF\0", 5), std::string("\xE4\x80\x81\xFF\0", 5)},
      {"Controls", REG_SZ, std::string("a\tb\r\nc\0", 7), std::string("a\tb\r\nc\0", 7)},
      {"NoTerminator", REG_SZ, "abc", std::string("abc\0", 4)},
      {"CutAtZero", REG_SZ, std::string("ab\0cd\0", 6), std::string("ab\0", 3)},
      {"Empty", REG_SZ, "", std::string("\0", 1)},
      {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9), std::string("%TEMP%\\x\0", 9)},
      {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6), std::string("a\0bc\0\0", 6)},
      {"MultiOpen", REG_MULTI_SZ, std::string("a\0bc", 4), std::string("a\0bc\0\0", 6)},
      {"Dword", REG_DWORD, Bytes({0xEF, 0xBE, 0xAD, 0xDE}), Bytes({0xEF, 0xBE, 0xAD, 0xDE})},
      {"ShortDword", REG_DWORD, Bytes({1, 2}), Bytes({1, 2})},
      {"Binary", REG_BINARY, all_bytes, all_bytes},
      {"EmptyBinary", REG_BINARY, "", ""},
      {"None", REG_NONE, "", ""},
      {"Qword", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"Odd \"type\" \\", 0x12345, Bytes({0, 0xFF}), Bytes({0, 0xFF})},
  };
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types");
  for (const Case& c : cases) EXPECT_EQ(Code(SetA(key, c.name, c.type, c.data)), ERROR_SUCCESS) << c.name;
  RegCloseKey(key);

  ReadBackFromFile();
  key = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types");
  std::vector<std::string> names;
  for (const Case& c : cases) {
    const Read r = QueryA(key, c.name);
    EXPECT_EQ(r.code, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.data, c.stored) << c.name;
    names.push_back(c.name);
  }
  // Values keep the order in which they were set, through the file as well.
  EXPECT_EQ(ValueNames(key), names);
  RegCloseKey(key);
}

// One store serves both forms. A value set narrow is read wide and the reverse, with code page
// 1252 as the bridge; what that page lacks shows as a question mark in narrow reads while the
// stored text stays whole.
TEST_F(Registry, NarrowAndWideFormsConvertText) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Forms");
  // Wide text beyond the narrow code page: the Greek omega and a character beyond 16 bits.
  const std::u16string wide = u"\u03A9 \u00E4 \U0001F600";
  // The appended u'\0' is part of the data, so that the text read back can be compared with its
  // terminator.
  ASSERT_EQ(Code(SetW(key, u"Wide\u03A9", REG_SZ, Utf16Bytes(wide + u'\0'))), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(key, "Narrow", REG_SZ, std::string("\x80 \xE4\0", 4))), ERROR_SUCCESS);

  EXPECT_EQ(QueryW(key, u"Wide\u03A9").data, Utf16Bytes(wide + u'\0'));
  // Byte 0x80 is the euro sign in code page 1252, U+20AC, and not the control character U+0080.
  EXPECT_EQ(QueryW(key, u"Narrow").data, Utf16Bytes(std::u16string_view(u"\u20AC \u00E4\0", 4)));
  EXPECT_EQ(QueryA(key, "Narrow").data, std::string("\x80 \xE4\0", 4));
  // The narrow form cannot name the omega: "?" is another name.
  EXPECT_EQ(QueryA(key, "Wide?").code, ERROR_FILE_NOT_FOUND);
  // Read narrow through enumeration, the wide characters become '?' (one byte each).
  char name[32];
  DWORD name_length = sizeof name, type = 0, size = 0;
  ASSERT_EQ(Code(RegEnumValueA(key, 0, name, &name_length, nullptr, &type, nullptr, &size)), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Wide?");
  // The character beyond 16 bits takes two UTF-16 units but becomes one question mark, so the wide
  // text of 7 units with its zero is 6 bytes here.
  EXPECT_EQ(size, 6u);  // "? \xE4 ?" and the zero
  RegCloseKey(key);

  ReadBackFromFile();
  key = Open(HKEY_CURRENT_USER, "Software\\Forms");
  // The lower-case w shows that the wide form compares names without case too, also after a read
  // from the file.
  EXPECT_EQ(QueryW(key, u"wide\u03A9").data, Utf16Bytes(wide + u'\0'));
  RegCloseKey(key);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  struct Case {
    const char* created;
    const char* asked;
    bool same;
  };
  const Case cases[] = {
      {"Software", "SOFTWARE", true},
      {"\xC4pfel", "\xE4PFEL", true},   // Latin-1 capital and small a with diaeresis
      {"\xDE", "\xFE", true},           // thorn
      {"\xD7", "\xF7", false},          // multiplication and division signs are no letters
      {"\xFF", "\x9F", false},          // small y with diaeresis has no Latin-1 capital
      {"\xDF", "SS", false},
      {"a_b", "A_B", true},
  };
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Case");
  // Each pair is tried as a key name and as a value name. The key is deleted at the end of the
  // round, so that a later pair doesn't meet it and the list of subkeys further down holds one
  // name.
  for (const Case& c : cases) {
    HKEY key = Create(parent, c.created);
    ASSERT_EQ(Code(SetA(key, c.created, REG_DWORD, Bytes({1, 0, 0, 0}))), ERROR_SUCCESS);
    HKEY again = nullptr;
    EXPECT_EQ(Code(RegOpenKeyExA(parent, c.asked, 0, KEY_READ, &again)) == ERROR_SUCCESS, c.same) << c.created;
    EXPECT_EQ(QueryA(key, c.asked).code == ERROR_SUCCESS, c.same) << c.created;
    if (again) RegCloseKey(again);
    RegCloseKey(key);
    RegDeleteKeyA(parent, c.created);
  }

  // A second spelling finds the first one's key and value and leaves their names alone.
  HKEY key = Create(parent, "MixedCase");
  DWORD disposition = 0;
  HKEY same = nullptr;
  // The disposition tells whether the call made the key or found it; here the other spelling must
  // find the first key.
  ASSERT_EQ(Code(RegCreateKeyExA(parent, "MIXEDCASE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &same, &disposition)),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  ASSERT_EQ(Code(SetA(key, "ValueName", REG_SZ, "one")), ERROR_SUCCESS);
  // Overwrites the value made as ValueName: the data change to "two", the spelling and the number
  // of values don't.
  ASSERT_EQ(Code(SetA(same, "VALUENAME", REG_SZ, "two")), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(parent), std::vector<std::string>{"MixedCase"});
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"ValueName"});
  EXPECT_EQ(QueryA(key, "valuename").data, std::string("two\0", 4));
  RegCloseKey(same);
  RegCloseKey(key);
  RegCloseKey(parent);
}

TEST_F(Registry, QuerySizeAndMoreDataRules) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sizes");
  ASSERT_EQ(Code(SetA(key, "Text", REG_SZ, "abc")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(key, "Dword", REG_DWORD, Bytes({7, 0, 0, 0}))), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(key, "Empty", REG_BINARY, "")), ERROR_SUCCESS);
  // A path of 1023 characters needs 1024 bytes with its zero.
  ASSERT_EQ(Code(SetA(key, "dsdll", REG_SZ, std::string(1023, 'p'))), ERROR_SUCCESS);

  // Apart from 0, because the two mean different things: a null pointer asks for the size and
  // succeeds, a buffer of 0 bytes is too small for data that aren't empty.
  constexpr int kNoBuffer = -1;
  struct Case {
    const char* name;
    bool wide;
    int buffer;         // bytes offered, or kNoBuffer for a null data pointer
    bool size_pointer;  // whether a size is passed at all
    DWORD code;
    DWORD size;         // *size afterwards
    std::string data;   // what the buffer holds afterwards (its first bytes)
  };
  const std::string untouched(8, '\xCC');
  // The size comes back as needed whether or not the data fit: "abc" takes 4 bytes narrow and 8
  // wide. A buffer that is too small isn't partly filled. Data without a size pointer are refused,
  // while leaving out both just tests that the value exists. For a missing value the size stays as
  // it was passed in.
  const Case cases[] = {
      {"Text", false, kNoBuffer, true, ERROR_SUCCESS, 4, ""},
      {"Text", false, 4, true, ERROR_SUCCESS, 4, std::string("abc\0", 4)},
      {"Text", false, 8, true, ERROR_SUCCESS, 4, std::string("abc\0\xCC\xCC\xCC\xCC", 8)},
      {"Text", false, 3, true, ERROR_MORE_DATA, 4, untouched},
      {"Text", false, 0, true, ERROR_MORE_DATA, 4, untouched},
      {"Text", false, kNoBuffer, false, ERROR_SUCCESS, 0x5A5A, ""},
      {"Text", false, 8, false, ERROR_INVALID_PARAMETER, 0x5A5A, untouched},
      {"Text", true, kNoBuffer, true, ERROR_SUCCESS, 8, ""},
      {"Text", true, 8, true, ERROR_SUCCESS, 8, Utf16Bytes(std::u16string_view(u"abc\0", 4))},
      {"Text", true, 7, true, ERROR_MORE_DATA, 8, untouched},
      {"Dword", false, 4, true, ERROR_SUCCESS, 4, Bytes({7, 0, 0, 0})},
      {"Dword", true, 3, true, ERROR_MORE_DATA, 4, untouched},
      {"Empty", false, 0, true, ERROR_SUCCESS, 0, ""},
      {"dsdll", false, 1023, true, ERROR_MORE_DATA, 1024, untouched},
      {"Missing", false, 8, true, ERROR_FILE_NOT_FOUND, 8, untouched},
      {"Missing", false, kNoBuffer, true, ERROR_FILE_NOT_FOUND, 0x5A5A, ""},
  };
  const std::map<std::string, DWORD> types = {
      {"Text", REG_SZ}, {"Dword", REG_DWORD}, {"Empty", REG_BINARY}, {"dsdll", REG_SZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.wide ? " wide" : " narrow") + " buffer " + std::to_string(c.buffer));
    // Eight bytes longer than what the call is told, filled with 0xCC. With 3 bytes offered the
    // buffer has 11, and the check of the first 8 would show a write past the third.
    std::string buffer(std::max(c.buffer, 0) + 8, '\xCC');
    BYTE* data = c.buffer == kNoBuffer ? nullptr : reinterpret_cast<BYTE*>(buffer.data());
    // 0x5A5A is a marker: finding it again proves that the call left the size alone.
    DWORD size = c.buffer == kNoBuffer ? 0x5A5A : static_cast<DWORD>(c.buffer);
    DWORD type = 0xFFFF;
    // Copies char by char, which is right because the names in the table are plain ASCII.
    const std::u16string wide_name(c.name, c.name + std::strlen(c.name));
    const LONG r = c.wide ? RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, data, c.size_pointer ? &size : nullptr)
                          : RegQueryValueExA(key, c.name, nullptr, &type, data, c.size_pointer ? &size : nullptr);
    EXPECT_EQ(Code(r), c.code);
    if (c.size_pointer) {
      EXPECT_EQ(size, c.size);
    }
    if (c.code == ERROR_SUCCESS || c.code == ERROR_MORE_DATA) {
      EXPECT_EQ(type, types.at(c.name));
    }
    if (data) {
      EXPECT_EQ(buffer.substr(0, c.data.size()), c.data);
    }
  }
  RegCloseKey(key);
}

TEST_F(Registry, EnumerationOrderAndEnd) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Order");
  // Made in mixed order, so that the sorted result can't come from the order of creation.
  for (const char* name : {"beta", "Zeta", "_x", "\xC4rger", "Alpha", "gamma"}) RegCloseKey(Create(key, name));
  // Subkeys by their upper-cased names; '_' comes after the letters, Latin-1 after ASCII.
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"Alpha", "beta", "gamma", "Zeta", "_x", "\xC4rger"}));

  for (const char* name : {"z", "a", "m"}) ASSERT_EQ(Code(SetA(key, name, REG_SZ, "v")), ERROR_SUCCESS);
  // Values, unlike subkeys, aren't sorted: they are listed as they were added.
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "a", "m"}));
  // A value deleted and set again goes to the end, one that is just overwritten keeps its place:
  // z, a, m turns into z, m, a.
  ASSERT_EQ(Code(RegDeleteValueA(key, "a")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(key, "a", REG_SZ, "again")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(key, "z", REG_SZ, "changed")), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "m", "a"}));

  char name[8];
  DWORD length = 5;  // "Alpha" needs 6 with its zero
  EXPECT_EQ(Code(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr)), ERROR_MORE_DATA);
  // With a name that doesn't fit, the length isn't changed to the one needed, so a caller has to
  // choose a larger buffer by itself.
  EXPECT_EQ(length, 5u);
  length = sizeof name;
  // Six subkeys have the indices 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(Code(RegEnumKeyExA(key, 6, name, &length, nullptr, nullptr, nullptr, nullptr)), ERROR_NO_MORE_ITEMS);

  // Data that do not fit: the name comes back with the size needed.
  BYTE data[4];
  // "changed" with its zero takes 8 bytes and the buffer has 4.
  DWORD type = 0, size = sizeof data;
  length = sizeof name;
  EXPECT_EQ(Code(RegEnumValueA(key, 0, name, &length, nullptr, &type, data, &size)), ERROR_MORE_DATA);
  EXPECT_STREQ(name, "z");
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, REG_SZ);
  length = sizeof name;
  EXPECT_EQ(Code(RegEnumValueA(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr)), ERROR_NO_MORE_ITEMS);

  // Name lengths are counted without the zero, data with it: "gamma" gives 5, "changed" gives 8.
  DWORD subkeys = 0, longest_key = 0, values = 0, longest_name = 0, largest = 0;
  ASSERT_EQ(Code(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longest_key, nullptr, &values,
                                  &longest_name, &largest, nullptr, nullptr)),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 6u);
  EXPECT_EQ(longest_key, 5u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(longest_name, 1u);
  EXPECT_EQ(largest, 8u);
  RegCloseKey(key);
}

TEST_F(Registry, DeleteRules) {
  // One call makes all three levels; the handle it returns is for the lowest.
  HKEY top = Create(HKEY_LOCAL_MACHINE, "Del\\Mid\\Leaf");
  RegCloseKey(top);
  top = Open(HKEY_LOCAL_MACHINE, "Del", KEY_ALL_ACCESS);
  HKEY leaf = Open(top, "Mid\\Leaf", KEY_ALL_ACCESS);
  ASSERT_EQ(Code(SetA(leaf, "v", REG_SZ, "x")), ERROR_SUCCESS);

  // A step is a plain function pointer that gets both handles, so its lambda can't capture
  // anything.
  struct Step {
    const char* what;
    DWORD code;
    LONG (*run)(HKEY top, HKEY leaf);
  };
  // The steps run in this order and depend on it. Mid can't go while Leaf is below it; once Leaf
  // is deleted, the handle to it still exists but answers "key deleted", and Mid, now empty, can
  // go. The last step removes Del through its own handle with an empty path.
  const Step steps[] = {
      {"a key with subkeys", ERROR_ACCESS_DENIED, [](HKEY t, HKEY) { return RegDeleteKeyA(t, "Mid"); }},
      {"a missing key", ERROR_FILE_NOT_FOUND, [](HKEY t, HKEY) { return RegDeleteKeyA(t, "Mid\\Nothing"); }},
      {"a missing value", ERROR_FILE_NOT_FOUND, [](HKEY, HKEY l) { return RegDeleteValueA(l, "nothing"); }},
      {"a value", ERROR_SUCCESS, [](HKEY, HKEY l) { return RegDeleteValueW(l, u"V"); }},
      {"a root", ERROR_ACCESS_DENIED, [](HKEY, HKEY) { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""); }},
      {"a leaf by another spelling", ERROR_SUCCESS, [](HKEY t, HKEY) { return RegDeleteKeyW(t, u"MID\\leaf"); }},
      {"the deleted key's value", ERROR_KEY_DELETED, [](HKEY, HKEY l) { return SetA(l, "v", REG_SZ, "x"); }},
      {"a query through the deleted key", ERROR_KEY_DELETED,
       [](HKEY, HKEY l) { return RegQueryValueExA(l, "v", nullptr, nullptr, nullptr, nullptr); }},
      {"the now empty middle key", ERROR_SUCCESS, [](HKEY t, HKEY) { return RegDeleteKeyA(t, "Mid"); }},
      {"a key through its own handle", ERROR_SUCCESS, [](HKEY t, HKEY) { return RegDeleteKeyA(t, ""); }},
  };
  for (const Step& s : steps) EXPECT_EQ(Code(s.run(top, leaf)), s.code) << s.what;
  HKEY gone = nullptr;
  EXPECT_EQ(Code(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Del", 0, KEY_READ, &gone)), ERROR_FILE_NOT_FOUND);
  // Handles of deleted keys still have to be closed, and closing them succeeds.
  EXPECT_EQ(Code(RegCloseKey(leaf)), ERROR_SUCCESS);
  EXPECT_EQ(Code(RegCloseKey(top)), ERROR_SUCCESS);
}

TEST_F(Registry, HandlesAndAccessRights) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Handles");
  ASSERT_EQ(Code(SetA(key, "v", REG_DWORD, Bytes({1, 0, 0, 0}))), ERROR_SUCCESS);
  // Rights belong to the handle, not to the key: the same key is opened for reading and for
  // setting values, and each handle is refused what it wasn't opened for.
  HKEY reader = Open(HKEY_LOCAL_MACHINE, "Handles", KEY_READ);
  HKEY writer = Open(HKEY_LOCAL_MACHINE, "Handles", KEY_SET_VALUE);
  HKEY child = nullptr;
  DWORD size = 0;
  EXPECT_EQ(Code(SetA(reader, "v", REG_DWORD, Bytes({2, 0, 0, 0}))), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Code(RegDeleteValueA(reader, "v")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Code(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr)), ERROR_ACCESS_DENIED);
  // Even the size of a value counts as reading it.
  EXPECT_EQ(Code(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Code(SetA(writer, "v", REG_DWORD, Bytes({3, 0, 0, 0}))), ERROR_SUCCESS);
  EXPECT_EQ(QueryA(reader, "v").data, Bytes({3, 0, 0, 0}));

  // A closed handle stays refused, also once its slot serves a new handle.
  ASSERT_EQ(Code(RegCloseKey(reader)), ERROR_SUCCESS);
  // Opened right after a close, when the freed slot is most likely to be used again. The new
  // handle must differ, or the old number would silently work on another key.
  HKEY next = Open(HKEY_LOCAL_MACHINE, "Handles");
  EXPECT_NE(next, reader);
  EXPECT_EQ(Code(RegCloseKey(reader)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Code(RegQueryValueExA(reader, "v", nullptr, nullptr, nullptr, &size)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Code(RegQueryValueExA(nullptr, "v", nullptr, nullptr, nullptr, &size)), ERROR_INVALID_HANDLE);

  // Roots: an empty subkey answers the root itself, closing it does nothing.
  HKEY root = nullptr;
  EXPECT_EQ(Code(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root)), ERROR_SUCCESS);
  EXPECT_EQ(root, HKEY_CURRENT_USER);
  EXPECT_EQ(Code(RegCloseKey(HKEY_CURRENT_USER)), ERROR_SUCCESS);

  struct Refused {
    const char* path;
    DWORD options;
    DWORD code;
  };
  // Paths with a leading or doubled backslash have an empty part and are refused, as are control
  // characters. A volatile key is refused openly instead of being stored like a lasting one.
  const Refused refused[] = {
      {"\\Leading", 0, ERROR_INVALID_PARAMETER},
      {"Double\\\\Slash", 0, ERROR_INVALID_PARAMETER},
      {"Control\x01", 0, ERROR_INVALID_PARAMETER},
      {"Volatile", REG_OPTION_VOLATILE, ERROR_NOT_SUPPORTED},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(Code(RegCreateKeyExA(key, r.path, 0, nullptr, r.options, KEY_ALL_ACCESS, nullptr, &child, nullptr)), r.code)
        << r.path;
  }
  EXPECT_EQ(Code(SetA(key, "line\nbreak", REG_SZ, "x")), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Code(RegOpenKeyExA(key, "Missing", 0, KEY_READ, &child)), ERROR_FILE_NOT_FOUND);

  DWORD disposition = 0;
  // One trailing backslash is allowed, unlike a leading one. The second call, without it and in
  // lower case, must find the key made here.
  ASSERT_EQ(Code(RegCreateKeyExA(key, "A\\B\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition)),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(child);
  ASSERT_EQ(Code(RegCreateKeyExA(key, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition)),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(child);
  RegCloseKey(next);
  RegCloseKey(writer);
  RegCloseKey(key);
}

// Compares the whole file, so a change in order, spacing or wrapping shows up here. The values are
// chosen to pass through each way of writing: quoted text, dword, and hex with and without a type.
TEST_F(Registry, FileFormatIsStable) {
  HKEY a = Create(HKEY_LOCAL_MACHINE, "A\\Empty");
  RegCloseKey(a);
  a = Create(HKEY_LOCAL_MACHINE, "A");
  std::string bytes;
  // The bytes wrap past 255: the last one is 29 x 9 = 261, stored as 05. Thirty bytes are enough
  // to force a line break in the hex list.
  for (int i = 0; i < 30; ++i) bytes.push_back(static_cast<char>(i * 9));
  // A null name means the default value, written as @ in the file.
  ASSERT_EQ(Code(SetA(a, nullptr, REG_SZ, "default")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "Path", REG_SZ, "C:\\Program Files\\\"q\"")), ERROR_SUCCESS);
  // A line feed can't stand in a quoted text on one line, so this text is written as hex(1).
  ASSERT_EQ(Code(SetA(a, "Lines", REG_SZ, "a\nb")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "Count", REG_DWORD, Bytes({0x2A, 0, 0, 0}))), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "Bin", REG_BINARY, bytes)), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5))), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "None", REG_NONE, "")), ERROR_SUCCESS);
  ASSERT_EQ(Code(SetA(a, "\xE4", REG_SZ, "\xE9")), ERROR_SUCCESS);
  // Two bytes don't make a full dword, so the value is written as hex(4) with the bytes it has.
  ASSERT_EQ(Code(SetA(HKEY_LOCAL_MACHINE, "RootValue", REG_DWORD, Bytes({1, 2}))), ERROR_SUCCESS);
  RegCloseKey(a);
  RegCloseKey(Create(HKEY_CURRENT_USER, "B"));

  // Keys are sorted with parents first, values keep their order. A root gets a section when it has
  // values of its own: HKEY_LOCAL_MACHINE does, HKEY_CURRENT_USER doesn't. An empty key such as
  // A\Empty is still written, or it would be lost. The text is UTF-8, so byte 0xE4 becomes C3 A4.
  EXPECT_EQ(ReadFile(file_),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\B]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE]\n"
            "\"RootValue\"=hex(4):01,02\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\A]\n"
            "@=\"default\"\n"
            "\"Path\"=\"C:\\\\Program Files\\\\\\\"q\\\"\"\n"
            "\"Lines\"=hex(1):61,0a,62,00\n"
            "\"Count\"=dword:0000002a\n"
            "\"Bin\"=hex:00,09,12,1b,24,2d,36,3f,48,51,5a,63,6c,75,7e,87,90,99,a2,ab,b4,bd,\\\n"
            "  c6,cf,d8,e1,ea,f3,fc,05\n"
            "\"Multi\"=hex(7):61,00,62,00,00\n"
            "\"None\"=hex(0):\n"
            "\"\xC3\xA4\"=\"\xC3\xA9\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\A\\Empty]\n"
            "\n");
}

TEST_F(Registry, ReadsHandWrittenFiles) {
  // The reader takes more than the writer makes: a byte order mark, both kinds of line end,
  // comments, spaces around names and bytes, roots and kinds in any case, and short dwords. A key
  // that appears twice is merged.
  ReplaceFile(file_,
              "\xEF\xBB\xBFREGEDIT4\r\n"
              "; a comment\r\n"
              "\r\n"
              "[hkey_local_machine\\SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0]\r\n"
              "\"dsdll\" = \"C:\\\\Orvalis\\\\orvalis-dshowsupport.dll\"\r\n"
              "  \"Flags\"=DWORD:FF\r\n"
              "\"Bytes\"=hex:01,02,\\\r\n"
              "      03 ,\\\r\n"
              "  04\r\n"
              "\"Expand\"=hex(2):25,41,25,00\r\n"
              "\"Padded\"=hex(1):61,00,00\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0]\n"
              "\"Later\"=\"merged\"\n"
              "\"dsdll\"=\"replaced\"\n");
  HKEY key = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0");
  // The later line wins, yet dsdll keeps its first place in the list of names below.
  EXPECT_EQ(QueryA(key, "dsdll").data, std::string("replaced\0", 9));
  EXPECT_EQ(QueryA(key, "Flags").data, Bytes({0xFF, 0, 0, 0}));
  // A backslash at the end of a line continues the byte list; the spaces around the parts don't
  // count.
  EXPECT_EQ(QueryA(key, "Bytes").data, Bytes({1, 2, 3, 4}));
  const Read expand = QueryA(key, "Expand");
  EXPECT_EQ(expand.type, REG_EXPAND_SZ);
  EXPECT_EQ(expand.data, std::string("%A%\0", 4));
  // Zero bytes after a text's end are its terminator, however many.
  EXPECT_EQ(QueryA(key, "Padded").data, std::string("a\0", 2));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"dsdll", "Flags", "Bytes", "Expand", "Padded", "Later"}));
  RegCloseKey(key);
}

TEST_F(Registry, MissingFileIsAnEmptyRegistry) {
  HKEY key = nullptr;
  DWORD size = 0;
  EXPECT_EQ(Code(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key)), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Code(RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, nullptr, nullptr, &size)), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT), std::vector<std::string>{});
  // Reading must not create the file.
  EXPECT_FALSE(fs::exists(file_));
  // A file emptied by hand is empty too.
  ReplaceFile(file_, " \n");
  EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE), std::vector<std::string>{});
}

// A pipe named as the registry file is refused at once; the reader must not wait for a
// writer. The child is stopped by its alarm should it hang.
TEST_F(Registry, APipeAsTheFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The signal's default action ends the child, so a hang shows as an exit that isn't normal.
    alarm(20);
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
    // Any error will do here; what counts is that the call comes back and doesn't succeed.
    _exit(opened == ERROR_SUCCESS ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader hung or took the pipe for a registry";
}

TEST_F(Registry, MalformedFileIsRefusedAndKept) {
  // A key 513 levels below its root.
  const std::string deep = [] {
    std::string path = "[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 513; ++i) path += "\\k";
    return path + "]\n";
  }();
  struct Case {
    const char* what;
    std::string text;
    size_t line;
  };
  // Each text has one fault, and line is where it must be reported, counted from 1 with header and
  // blank lines included. The last case has a blank line before its value, so the number is 4 and
  // not 3.
  const Case cases[] = {
      {"no header", "[HKEY_LOCAL_MACHINE\\A]\n", 1},
      {"another header", "Windows Registry Editor Version 5.00\n", 1},
      {"a value before any key", "REGEDIT4\n\"a\"=\"b\"\n", 2},
      {"an unknown root", "REGEDIT4\n[HKEY_USERS\\A]\n", 2},
      {"an unclosed key", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2},
      {"an empty key name", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 2},
      {"keys nested too deep", "REGEDIT4\n" + deep, 2},
      {"an unterminated text", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\n", 3},
      {"an unknown escape", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"C:\\dir\"\n", 3},
      {"text after a text", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\" c\n", 3},
      {"a dword too long", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123456789\n", 3},
      {"a dword not hexadecimal", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:xyz\n", 3},
      {"a byte of three digits", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:123\n", 3},
      {"an empty byte", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,,02\n", 3},
      {"a trailing comma", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\n", 3},
      {"a byte list cut short", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\\n", 3},
      {"an unknown kind", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=qword:1\n", 3},
      {"a key removal", "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n", 2},
      {"a value removal", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=-\n", 3},
      {"bytes that are not UTF-8", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"\xC3(\"\n", 3},
      {"a text value that is not UTF-8", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex(1):c3,00\n", 3},
      {"stray text", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\nstray\n", 3},
      // A text cut at a zero byte would lose its rest at the next write.
      {"a zero byte in a quoted text", std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"c\"=\"x") + '\0' + "y\"\n", 3},
      {"a zero byte inside a text's bytes", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex(1):78,00,79,00\n", 3},
      {"a zero byte inside an expandable text", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\n\"a\"=hex(2):78,00,79\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceFile(file_, c.text);
    HKEY key = nullptr;
    // Reading, creating and setting must all refuse. A write that went on would replace the file
    // with what little was understood and lose the rest.
    EXPECT_EQ(Code(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key)), ERROR_BADDB);
    EXPECT_EQ(Code(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)),
              ERROR_BADDB);
    EXPECT_EQ(Code(SetA(HKEY_LOCAL_MACHINE, "v", REG_SZ, "x")), ERROR_BADDB);
    EXPECT_EQ(ReadFile(file_), c.text);
    EXPECT_NE(winplat::RegistryFileProblem().find(": line " + std::to_string(c.line) + ": "), std::string::npos)
        << winplat::RegistryFileProblem();
  }
  // Mended by hand, the file is read again.
  ReplaceFile(file_, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n");
  HKEY key = Open(HKEY_LOCAL_MACHINE, "A");
  // A successful read clears the earlier report.
  EXPECT_EQ(winplat::RegistryFileProblem(), "");
  RegCloseKey(key);
}

// A reader in another process re-reads the file while this one rewrites it many times: each
// version it sees is whole, down to the key written after the changing value.
TEST_F(Registry, RewritesAreAtomicForReaders) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Atomic");
  // Zend comes after its parent in the sorted file, so a reader that finds it has seen the file to
  // its end.
  RegCloseKey(Create(key, "Zend"));
  // The filler byte is the low byte of the length, 100 = 0x64, so a reader can check a value
  // without knowing which version it got. Set before the fork, so the child's first read already
  // holds to the rule.
  ASSERT_EQ(Code(SetA(key, "blob", REG_BINARY, std::string(100, '\x64'))), ERROR_SUCCESS);

  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    // With its own write end still open, the child would not see the pipe end when the parent
    // closes its side.
    close(done[1]);
    // The pipe is just looked at between reads: while it is open and empty, read gives -1 at once,
    // and after the parent closes it, 0.
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    int reads = 0, bad = 0;
    char c;
    // The second condition makes sure of one check even if the parent is done before the child
    // gets going.
    while (read(done[0], &c, 1) < 0 || reads == 0) {
      ++reads;
      HKEY k = nullptr, end = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Atomic", 0, KEY_READ, &k) != 0) {
        ++bad;
        continue;
      }
      const Read r = QueryA(k, "blob");
      // The data must be as long as they claim and of one filler throughout, and the key behind
      // them must be there. A mixture of two versions would break the first rule, a file cut short
      // the last.
      const bool whole = r.code == ERROR_SUCCESS && !r.data.empty() &&
                         r.data == std::string(r.data.size(), static_cast<char>(r.data.size() & 0xFF)) &&
                         RegOpenKeyExA(k, "Zend", 0, KEY_READ, &end) == 0;
      if (!whole) ++bad;
      if (end) RegCloseKey(end);
      RegCloseKey(k);
    }
    _exit(bad == 0 ? 0 : 1);
  }
  ASSERT_GT(reader, 0);
  close(done[0]);
  for (int i = 0; i < 300; ++i) {
    // Lengths jump between 100 and 3099, so the file both grows and shrinks. Round 1 gives 497 =
    // 0x1F1 and thus the filler 0xF1.
    const size_t length = 100 + (i * 397) % 3000;
    ASSERT_EQ(Code(SetA(key, "blob", REG_BINARY, std::string(length, static_cast<char>(length & 0xFF)))),
              ERROR_SUCCESS);
  }
  // Tells the reader to stop; waiting for it before this would not end.
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw a partial file";
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  RegCloseKey(key);
}

// Two processes writing at once: each change is made on the other's latest file.
// A write removes the temporary files of this registry file that a killed writer left (they
// are made only under its lock) and nothing else.
TEST_F(Registry, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "First"));
  // The first write made the file's lock: its name up to ".lock" begins the temporary names.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The registry file and its lock. The lock's name starts with a dot and so sorts first.
  ASSERT_EQ(names.size(), 2u);
  ASSERT_TRUE(names[0].starts_with(".orvreg-") && names[0].ends_with(".lock")) << names[0];
  const std::string lock = names[0];
  // 5 is the length of ".lock".
  const std::string stem = lock.substr(0, lock.size() - 5);
  // Near misses that have to stay: four characters after ".tmp" instead of six, a hyphen among the
  // six, the stem of another registry file, and the registry file's own name as stem.
  const std::vector<std::string> kept = {stem + ".tmpAb12", stem + ".tmp-b12Cd", ".orvreg-0123456789abcdef.tmpAb12Cd",
                                         "registry.reg.tmpAb12Cd"};
  for (const std::string& name : kept) ReplaceFile(dir_ + "/" + name, "left behind");
  for (const std::string& name : {stem + ".tmpAb12Cd", stem + ".tmpZZZZZZ"}) ReplaceFile(dir_ + "/" + name, "left");
  // This create changes the file, so it is the write that does the cleaning.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Written"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // What should be left is the near misses, the lock and the registry file; the two true leftovers
  // are gone.
  std::vector<std::string> want = kept;
  want.push_back(lock);
  want.push_back("registry.reg");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

// Registry files may take any legal name length: the lock and temporary files have short
// names of their own, one lock for each registry file.
TEST_F(Registry, FilesOfTheLongestNamesAreWrittenEachUnderItsOwnLock) {
  // 255 bytes is the usual limit for a file name on Linux. An ending of ten characters such as
  // ".tmpAb12Cd" would bring a name of 246 to 256, and at 255 even one more character is too many.
  for (std::size_t length : {246u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string file = dir_ + "/" + std::string(length - 4, 'r') + ".reg";
    ASSERT_EQ(setenv("ORV_REGISTRY", file.c_str(), 1), 0);
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Long");
    EXPECT_EQ(SetA(key, "n", REG_DWORD, Bytes({static_cast<int>(length), 0, 0, 0})), ERROR_SUCCESS);
    RegCloseKey(key);
    // Read back from a copy, so that nothing comes from what the writer kept.
    const std::string copy = dir_ + "/back" + std::to_string(length) + ".reg";
    fs::copy_file(file, copy);
    ASSERT_EQ(setenv("ORV_REGISTRY", copy.c_str(), 1), 0);
    HKEY back = Open(HKEY_LOCAL_MACHINE, "Long");
    DWORD value = 0, size = sizeof value, type = 0;
    // Reads straight into a DWORD: the bytes were stored lowest first, so 246 comes back as the
    // number 246.
    EXPECT_EQ(RegQueryValueExA(back, "n", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, length);
    RegCloseKey(back);
  }
  int locks = 0;
  for (const auto& e : fs::directory_iterator(dir_)) locks += e.path().filename().string().ends_with(".lock");
  // One for each of the three files written; reading the copies makes none.
  EXPECT_EQ(locks, 3);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(Registry, ConcurrentWritersLoseNoChange) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Shared"));
  constexpr int kEach = 100;
  // Run by both processes, each through a handle it opens itself. The prefix keeps their names
  // apart, so a missing value means that one writer overwrote the other's change.
  const auto write_all = [](const char* prefix) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_ALL_ACCESS, &k) != 0) return false;
    bool ok = true;
    for (int i = 0; i < kEach; ++i)
      ok &= SetA(k, (prefix + std::to_string(i)).c_str(), REG_DWORD, Bytes({i, 0, 0, 0})) == 0;
    RegCloseKey(k);
    return ok;
  };
  const pid_t child = fork();
  // _exit keeps the child from running on into the test framework.
  if (child == 0) _exit(write_all("child") ? 0 : 1);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(write_all("parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  HKEY key = Open(HKEY_LOCAL_MACHINE, "Shared");
  // All 200 values must be there with their own number.
  for (const char* prefix : {"child", "parent"})
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(QueryA(key, (prefix + std::to_string(i)).c_str()).data, Bytes({i, 0, 0, 0})) << prefix << i;
  RegCloseKey(key);
}

TEST_F(Registry, ThreadsShareOneStore) {
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  // One counter for each thread, so no two threads touch the same one and no lock is needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the thread runs.
    threads.emplace_back([t, &failures] {
      const std::string path = "Threads\\T" + std::to_string(t);
      HKEY k = nullptr;
      // All threads create the shared parent Threads at about the same time; it must come out
      // once, with four subkeys.
      if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0) {
        ++failures[t];
        return;
      }
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "v" + std::to_string(i);
        // Sets a value and reads it straight back while the others write, so a thread must see its
        // own change.
        if (SetA(k, name.c_str(), REG_SZ, name) != 0 || QueryA(k, name.c_str()).data != name + '\0') ++failures[t];
      }
      RegCloseKey(k);
    });
  }
  // The counters may be read only after the joins.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  HKEY key = Open(HKEY_CURRENT_USER, "Threads");
  EXPECT_EQ(SubkeyNames(key).size(), static_cast<size_t>(kThreads));
  RegCloseKey(key);
  ReadBackFromFile();
  key = Open(HKEY_CURRENT_USER, "Threads\\T3");
  EXPECT_EQ(ValueNames(key).size(), static_cast<size_t>(kEach));
  RegCloseKey(key);
}

// A write that cannot be finished reports its error and leaves the file, the registry as
// this process sees it, and the folder as they were.
class FailedWrite : public Registry {
 protected:
  // Runs with the obstacle in place and takes it away through lift. The same write is tried before
  // and after: the first must fail with the expected code and change nothing, the second shows
  // that the failure left the store usable.
  void Check(DWORD expected, const std::function<void()>& lift) {
    // The key exists already, so this opens it without needing a write, which would fail here.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Kept");
    const std::string before = ReadFile(file_);
    EXPECT_EQ(Code(SetA(key, "big", REG_BINARY, std::string(4096, 'x'))), expected);
    EXPECT_EQ(ReadFile(file_), before);
    // The value kept in memory must not run ahead of the file: the old value is still there and
    // the failed one isn't.
    EXPECT_EQ(QueryA(key, "v").data, std::string("old\0", 4));
    EXPECT_EQ(QueryA(key, "big").code, ERROR_FILE_NOT_FOUND);
    lift();
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(Code(SetA(key, "big", REG_BINARY, std::string(4096, 'x'))), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // Stores a key and a value while writing still works, so there is something to lose when the
  // test's own write fails.
  void SetUp() override {
    Registry::SetUp();
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Kept");
    ASSERT_EQ(Code(SetA(key, "v", REG_SZ, "old")), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(FailedWrite, ReadOnlyFolder) {
  // Without write permission on the folder no new file can be made beside the registry file.
  ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
  // A user such as root isn't held back by the mode bits, and then the write would succeed.
  if (access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write to read-only folders";
  Check(ERROR_ACCESS_DENIED, [this] { chmod(dir_.c_str(), 0700); });
}

TEST_F(FailedWrite, FileSizeLimit) {
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a file grows past the limit. Ignored, it lets the
  // write fail with an error that can be reported.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Room for the old content and 64 bytes more. The new value has 4096 bytes, each written as two
  // digits with commas between them, about 12000 characters, so the write stops partway.
  small.rlim_cur = ReadFile(file_).size() + 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so it and the signal's handling are put back for the
  // tests that follow.
  Check(ERROR_DISK_FULL, [&] {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  });
}

TEST_F(Registry, AnotherProcessSeesChangesAndTheToolRoundTrips) {
  // Values of one length, set in quick succession, are each seen.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Cross");
  // The texts are equally long, so from one to the next the file keeps its size, and a reader that
  // looked at the size alone would miss the change.
  for (const char* text : {"first", "secnd", "third"}) {
    const ToolRun run = RunTool({"set", "HKLM\\SOFTWARE\\Cross", "Name", "sz", text}, dir_);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(QueryA(key, "Name").data, std::string(text) + '\0');
  }
  // Now the other way round: the first case below has the tool read what this process wrote.
  ASSERT_EQ(Code(SetA(key, "Name", REG_SZ, "fourth")), ERROR_SUCCESS);
  RegCloseKey(key);

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;  // a part of the message
  };
  // The cases are one session and depend on their order: values are set, read, dumped and then
  // deleted. Exit code 0 is success, 1 a request the registry couldn't fulfil, 2 a faulty command
  // line. Numbers may be given in decimal or hexadecimal: 25 is dumped as 00000019, and 4294967296
  // is one more than a dword holds.
  const Case cases[] = {
      {{"get", "HKEY_LOCAL_MACHINE\\software\\cross", "name"}, 0, "fourth\n", ""},
      {{"set", "hkcu\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "PreviewFPS", "dword", "25"}, 0, "", ""},
      {{"set", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Frames", "dword", "0xFFFFFFFE"}, 0, "", ""},
      {{"set", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Bytes", "binary", "01,02 ff"}, 0, "", ""},
      {{"set", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "@", "sz", "\xC3\xA4 \xCE\xA9"}, 0, "", ""},
      {{"get", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "PreviewFPS"}, 0, "25\n", ""},
      {{"get", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Frames"}, 0, "4294967294\n", ""},
      {{"get", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Bytes"}, 0, "01,02,ff\n", ""},
      {{"get", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "@"}, 0, "\xC3\xA4 \xCE\xA9\n", ""},
      {{"dump", "HKCU\\Software\\Kelvane\\Orvalis"},
       0,
       "REGEDIT4\n\n"
       "[HKEY_CURRENT_USER\\Software\\Kelvane\\Orvalis]\n\n"
       "[HKEY_CURRENT_USER\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn]\n\n"
       "[HKEY_CURRENT_USER\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0]\n"
       "\"PreviewFPS\"=dword:00000019\n"
       "\"Frames\"=dword:fffffffe\n"
       "\"Bytes\"=hex:01,02,ff\n"
       "@=\"\xC3\xA4 \xCE\xA9\"\n\n",
       ""},
      {{"get", "HKLM\\SOFTWARE\\Cross", "Missing"}, 1, "", "not found"},
      {{"get", "HKEY_USERS\\x", "v"}, 2, "", "unknown root key"},
      {{"set", "HKLM\\SOFTWARE\\Cross", "v", "dword", "4294967296"}, 2, "", "dword"},
      {{"set", "HKLM\\SOFTWARE\\Cross", "v", "binary", "0g"}, 2, "", "binary"},
      {{"set", "HKLM\\SOFTWARE\\Cross", "v", "qword", "1"}, 2, "", "type"},
      {{"delete", "HKCU\\Software\\Kelvane"}, 1, "", "subkeys"},
      {{"delete", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Bytes"}, 0, "", ""},
      {{"get", "HKCU\\Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", "Bytes"}, 1, "", "not found"},
      {{"delete", "HKLM\\SOFTWARE\\Cross"}, 0, "", ""},
      {{"dump", "HKLM\\SOFTWARE\\Cross"}, 1, "", "not found"},
      {{"import", "/nonexistent/file.reg"}, 1, "", "not found"},
      {{"frobnicate"}, 2, "", "unknown command"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + ' ';
    SCOPED_TRACE(shown);
    const ToolRun run = RunTool(c.args, dir_);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, c.out);
    // An empty expected text is found in any message, so successful cases aren't checked here.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.exit_code != 0) {
      EXPECT_FALSE(run.err.empty());
    }
  }

  // What the tool dumps, it imports into another registry unchanged.
  const ToolRun dump = RunTool({"dump"}, dir_);
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  // A dump of everything is the file itself, byte for byte.
  EXPECT_EQ(dump.out, ReadFile(file_));
  const std::string saved = dir_ + "/saved.reg";
  ReplaceFile(saved, dump.out);
  // A new path without a file, so the import starts from an empty registry.
  ASSERT_EQ(setenv("ORV_REGISTRY", (dir_ + "/other.reg").c_str(), 1), 0);
  const ToolRun import = RunTool({"import", saved}, dir_);
  ASSERT_EQ(import.exit_code, 0) << import.err;
  EXPECT_EQ(RunTool({"dump"}, dir_).out, dump.out);

  // A malformed file or import names its line.
  ReplaceFile(saved, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\nbroken\n");
  const ToolRun bad_import = RunTool({"import", saved}, dir_);
  EXPECT_EQ(bad_import.exit_code, 1);
  EXPECT_NE(bad_import.err.find("line 3"), std::string::npos) << bad_import.err;
  ReplaceFile(dir_ + "/other.reg", "REGEDIT4\n\"early\"=\"value\"\n");
  const ToolRun bad_dump = RunTool({"dump"}, dir_);
  EXPECT_EQ(bad_dump.exit_code, 1);
  EXPECT_NE(bad_dump.err.find("line 2"), std::string::npos) << bad_dump.err;
}

TEST_F(Registry, DefaultFileLocation) {
  unsetenv("ORV_REGISTRY");
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied at once, since the pointers from getenv may not survive the setenv calls below.
  const std::string xdg_before = saved_xdg ? saved_xdg : "", home_before = saved_home ? saved_home : "";
  struct Case {
    bool set;
    std::string xdg;
    std::string expected;
  };
  // An absolute XDG_CONFIG_HOME is used; an unset or a relative one falls back to .config under
  // HOME. set tells an unset variable from an empty one.
  const Case cases[] = {
      {true, dir_ + "/config", dir_ + "/config/orvalis/registry.reg"},
      {false, "", dir_ + "/home/.config/orvalis/registry.reg"},
      {true, "relative/config", dir_ + "/home/.config/orvalis/registry.reg"},
  };
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  for (const Case& c : cases) {
    if (c.set)
      setenv("XDG_CONFIG_HOME", c.xdg.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(winplat::RegistryFilePath(), c.expected) << c.xdg;
  }
  // The first write makes the folders.
  EXPECT_EQ(Code(SetA(HKEY_CURRENT_USER, "v", REG_SZ, "x")), ERROR_SUCCESS);
  // The last case left a relative XDG_CONFIG_HOME in place, so the write goes to the folder under
  // HOME.
  EXPECT_TRUE(fs::exists(dir_ + "/home/.config/orvalis/registry.reg"));
  // Later tests in this process and the programs they start see the same environment, so a
  // variable that was unset is unset again and not left empty.
  if (saved_xdg)
    setenv("XDG_CONFIG_HOME", xdg_before.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (saved_home)
    setenv("HOME", home_before.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
