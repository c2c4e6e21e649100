/*
 * Converts GUIDs to braced text and back, and resolves ProgIDs to class ids through the registry.
 * Parsing goes through one template for narrow and wide text, and formatting through GuidText, so
 * each direction has a single definition of the format. A class lookup tries the braced form
 * first, then the registry, whose value goes through the same parser.
 */
#include "platform/com/guid.h"

#include <cstring>

#include "platform/com/task_memory.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

// Positions of the 32 hex digits in the 38 characters of the braced form.
constexpr int kDashes[] = {9, 14, 19, 24};
// Braces, dashes and digits without a terminator: 2 + 4 + 32 = 38, so buffers need one character
// more.
constexpr int kBracedLength = 38;

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The 16 bytes in text order: Data1..Data3 big-endian as written, then Data4.
template <typename Text>
bool ParseBraced(Text text, GUID* out) {
  if (text.size() != kBracedLength || text[0] != '{' || text[kBracedLength - 1] != '}') return false;
  std::uint8_t bytes[16];
  int n = 0;
  // Each group between dashes has an even number of digits, so a pair never straddles a dash; the
  // last pair is at 35 and 36, just before the closing brace.
  for (int i = 1; i < kBracedLength - 1;) {
    if (i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3]) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  // Shifts make the result independent of the machine's byte order: 00 02 04 01 gives Data1
  // 0x00020401.
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
            static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *out = g;
  return true;
}

std::u16string_view Wide(LPCOLESTR text) { return std::u16string_view(text); }

HRESULT StringFromGuidAlloc(REFGUID guid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kBracedLength + 1) * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(guid, *text, kBracedLength + 1);
  return S_OK;
}

}  // namespace

namespace winplat {

std::string GuidText(REFGUID guid) {
  std::string s = "{";
  // Highest digit first: put(0x2E, 2) shifts by 4 for '2', then by 0 for 'E'.
  auto put = [&s](std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(value >> (4 * i)) & 0xF]);
  };
  put(guid.Data1, 8);
  s.push_back('-');
  put(guid.Data2, 4);
  s.push_back('-');
  put(guid.Data3, 4);
  s.push_back('-');
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  s.push_back('-');
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  s.push_back('}');
  return s;
}

bool ParseGuid(std::string_view text, GUID* out) { return ParseBraced(text, out); }
bool ParseGuid(std::u16string_view text, GUID* out) { return ParseBraced(text, out); }

}  // namespace winplat

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cch) {
  if (!buffer || cch < kBracedLength + 1) return 0;
  const std::string text = winplat::GuidText(guid);
  for (int i = 0; i < kBracedLength; ++i) buffer[i] = static_cast<OLECHAR>(text[static_cast<size_t>(i)]);
  buffer[kBracedLength] = 0;
  return kBracedLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return StringFromGuidAlloc(clsid, text); }
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromGuidAlloc(iid, text); }

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  if (winplat::ParseGuid(Wide(text), clsid)) return S_OK;
  // Text that opens with a brace is not tried as a ProgID, so a malformed GUID causes no registry
  // lookup.
  if (text[0] != '{' && SUCCEEDED(CLSIDFromProgID(text, clsid))) return S_OK;
  *clsid = CLSID_NULL;
  return CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_INVALIDARG;
  if (!text) {
    *iid = IID_NULL;
    return S_OK;
  }
  // A failed parse leaves *iid as it was, whereas CLSIDFromString nulls its output.
  return winplat::ParseGuid(Wide(text), iid) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  if (!*progid) return CO_E_CLASSSTRING;
  std::u16string key(progid);
  key += u"\\CLSID";
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
    return CO_E_CLASSSTRING;
  OLECHAR text[kBracedLength + 2] = {};
  // One of the 40 characters is held back for the terminator. The 78 bytes offered just fit 38
  // characters and a stored terminator; a longer value fails the query.
  DWORD size = sizeof text - sizeof(OLECHAR);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(hkey);
  if (read != ERROR_SUCCESS || type != REG_SZ) return CO_E_CLASSSTRING;
  // Registry strings may lack a terminator: size is then 76 and this writes index 38. With one
  // stored, size is 78 and the index is 39, the last.
  text[size / sizeof(OLECHAR)] = 0;
  std::u16string_view value(text);
  return winplat::ParseGuid(value, clsid) ? S_OK : CO_E_CLASSSTRING;
}
