#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The allocation starts 4 bytes before the first character, at the length word.
constexpr size_t kPrefix = sizeof(std::uint32_t);
// The largest length in bytes: the word and the terminator must fit in a 32-bit size too.
constexpr size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max() - kPrefix - 2 * sizeof(OLECHAR);

std::uint32_t* WordOf(BSTR text) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }

BSTR AllocBytes(const void* data, size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  // Two zero bytes after the data end the text; an odd length gets a third so that the
  // terminating character is whole.
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + 2 * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const std::uint32_t word = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &word, kPrefix);
  char* chars = block + kPrefix;
  if (data)
    std::memcpy(chars, data, bytes);
  else
    std::memset(chars, 0, bytes);
  std::memset(chars + bytes, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(chars);
}

size_t Length(const OLECHAR* text) { return std::char_traits<char16_t>::length(text); }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return AllocBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
  return AllocBytes(text, static_cast<size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR text, UINT len) { return AllocBytes(text, len); }

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len) {
  if (!target) return FALSE;
  // The new text may be a part of the old one: copy before freeing.
  BSTR copy = SysAllocStringLen(text, len);
  if (!copy) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  BSTR copy = SysAllocString(text);
  if (!copy && text) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) std::free(WordOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *WordOf(text) : 0; }
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace winplat {

BSTR BstrFromText(std::u16string_view text) { return AllocBytes(text.data(), text.size() * sizeof(OLECHAR)); }

std::u16string_view BstrView(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace winplat
