/*
 * Splits, joins and rewrites paths purely as text, without asking the file system whether anything
 * exists. The two splitters return pointers into the caller's string, while the others write to a
 * buffer and check the size, zero included, before they touch it. PathNormalize without a buffer
 * shares one static array between calls.
 */
#include "engine/core/foundation/paths.h"

#include <cstring>

namespace {

// One pass adds at most two characters, so a pass entered at 2044 ends at 2046 and the zero still
// fits in kNormalizeBuffer.
constexpr std::size_t kNormalizeLimit = 2044;  // output length after which no more is added
constexpr std::size_t kNormalizeBuffer = 2048;

char g_normalized[kNormalizeBuffer];

bool IsSep(char c) { return c == '\\' || c == '/'; }

}  // namespace

// The later mark wins: "C:\a\b.jpg" ends at the second backslash, "C:b.jpg" just after the colon.
const char* PathDirEnd(const char* path) {
  const char* end = path;
  for (const char* p = path; *p; ++p) {
    if (IsSep(*p))
      end = p;
    else if (*p == ':')
      end = p + 1;
  }
  return end;
}

char* PathDirEnd(char* path) { return const_cast<char*>(PathDirEnd(static_cast<const char*>(path))); }

const char* PathFilePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p) {
    if (IsSep(*p) || *p == ':') part = p + 1;
  }
  return part;
}

char* PathFilePart(char* path) { return const_cast<char*>(PathFilePart(static_cast<const char*>(path))); }

int PathJoin(char* buffer, const char* name, std::uint32_t size) {
  if (size == 0) return 0;
  const std::size_t name_len = std::strlen(name);
  if (std::strchr(name, ':')) {
    if (name_len >= size) return 0;
    // memmove, so that name may lie inside buffer.
    std::memmove(buffer, name, name_len + 1);
    return 1;
  }
  const std::size_t dir_len = std::strlen(buffer);
  if (dir_len > 0 && !IsSep(buffer[dir_len - 1])) {
    // "ab" and "c" need 5 bytes with separator and zero: 2 + 1 + 1 = 4 passes for size 5 and fails
    // for 4.
    if (dir_len + name_len + 1 >= size) return 0;
    buffer[dir_len] = '\\';
    std::memcpy(buffer + dir_len + 1, name, name_len + 1);
    return 1;
  }
  if (dir_len + name_len >= size) return 0;
  std::memcpy(buffer + dir_len, name, name_len + 1);
  return 1;
}

char* PathNormalize(const char* path, char* buffer, std::uint32_t size) {
  if (!path) return nullptr;
  if (path == g_normalized && !buffer) return g_normalized;

  // Built apart from buffer, so path and buffer may overlap and a failure leaves buffer alone.
  char out[kNormalizeBuffer];
  std::size_t n = 0;
  const char* p = path;
  // "/c/pics" becomes "c:\pics".
  if (p[0] == '/' && p[1] && !IsSep(p[1]) && p[2] == '/') {
    out[n++] = p[1];
    out[n++] = ':';
    out[n++] = '\\';
    p += 3;
  } else if ((p[0] == '\\' && p[1] == '\\') || (p[0] == '/' && p[1] == '/')) {
    out[n++] = '\\';
    out[n++] = '\\';
    p += 2;
  }
  for (; *p; ++p) {
    if (n > kNormalizeLimit) return nullptr;
    // A ':' at the very end counts too: "c:" becomes "c:\".
    if (*p == ':' && !IsSep(p[1])) {
      out[n++] = ':';
      out[n++] = '\\';
    } else if (IsSep(*p) && IsSep(p[1])) {
      out[n++] = '\\';
      while (IsSep(p[1])) ++p;
    } else {
      out[n++] = *p == '/' ? '\\' : *p;
    }
  }
  out[n] = '\0';

  if (!buffer) {
    std::memcpy(g_normalized, out, n + 1);
    return g_normalized;
  }
  if (n >= size) return nullptr;
  std::memcpy(buffer, out, n + 1);
  return buffer;
}

int PathGetComponents(const char* path, int first, int count, char* buffer, std::uint32_t size) {
  auto fail = [&] {
    if (size > 0) buffer[0] = '\0';
    return 0;
  };
  const char* p = path;
  for (int i = 0; i < first; ++i) {
    while (*p && !IsSep(*p)) ++p;
    if (!*p) return fail();
    ++p;
  }
  // The copy is p[0, end); copied counts the components it completes.
  const char* end = p;
  int copied = 0;
  bool partial = false;
  while (*end && copied < count) {
    // For "D:\a", one component gives "D:\". With a count of 2 the drive is not last, so its
    // separator is handled below like any other.
    if (*end == ':' && IsSep(end[1]) && copied == count - 1) {
      end += 2;
      ++copied;
      partial = false;
      break;
    }
    if (IsSep(*end)) {
      ++copied;
      partial = false;
      if (copied == count) break;
    } else {
      partial = true;
    }
    ++end;
  }
  // The path ended inside a component, which no separator has counted yet: "a\b" with count 5
  // returns 2.
  if (partial) ++copied;
  const auto len = static_cast<std::size_t>(end - p);
  // Zero is tested first because size - 1 would wrap around to a huge limit.
  if (size == 0 || len > size - 1) return fail();
  std::memcpy(buffer, p, len);
  buffer[len] = '\0';
  return copied;
}
