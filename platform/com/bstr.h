// BSTR: UTF-16 text in its own allocation, with its length in bytes in the 32-bit word before
// the first character and a terminating zero after the last. A BSTR may hold zeros of its
// own; its length, not the first zero, says where it ends. The null BSTR stands for the empty
// text in every call that reads one.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_types.h"

using BSTR = OLECHAR*;

// Copies text up to its terminator; null for null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// len characters of text, or len zeros when text is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// len bytes of text (zeros when text is null) and a zero character after them; the length
// may be odd.
BSTR SysAllocStringByteLen(LPCSTR text, UINT len);
// Replaces *target by a new copy of text and frees the old one: FALSE when memory runs out
// (then *target is kept).
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len);
void SysFreeString(BSTR text);
// Characters (bytes / 2, rounded down) and bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace winplat {

// A BSTR of UTF-16 text, and the other way.
BSTR BstrFromText(std::u16string_view text);
std::u16string_view BstrView(BSTR text);

}  // namespace winplat
