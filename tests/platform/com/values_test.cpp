// GUID texts, BSTRs and VARIANT conversions: the value types every interface passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/task_memory.h"
#include "platform/com/variant.h"

namespace {

// Checks the value types of the component layer: GUIDs to text and back, ProgIDs looked up in a
// scratch registry, the memory layout of BSTRs, and VARIANT conversion, copying and clearing. Much
// of it concerns ownership and failure, such as what a target holds after a refused change and who
// frees a text. kSample is the GUID that the text and ProgID tests expect back, and Show turns a
// VARIANT into a short tagged text so that type and value are compared together.
constexpr GUID kSample{0x9E3AF716, 0x40AE, 0x4537, {0x9F, 0x4F, 0x28, 0x09, 0xED, 0x6C, 0xAB, 0xFD}};

TEST(GuidText, BothWays) {
  EXPECT_EQ(winplat::GuidText(kSample), "{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}");
  OLECHAR buf[39];
  // The text has 38 characters and needs 39 units with its terminator. The buffer is large enough,
  // but the function must go by the size it is told.
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0) << "no room for the terminator";
  OLECHAR wide[40];
  // The returned length counts the terminator: 38 + 1 = 39.
  ASSERT_EQ(StringFromGUID2(kSample, wide, 40), 39);
  EXPECT_EQ(std::u16string(wide), u"{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}");

  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(std::u16string(text), std::u16string(wide));
  // The text was allocated for the caller, who returns it to the task allocator.
  CoTaskMemFree(text);

  struct Case {
    const char16_t* text;
    bool ok;
  } cases[] = {
      {u"{9e3af716-40ae-4537-9f4f-2809ed6cabfd}", true},  // either case
      {u"{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}", true},
      {u"9E3AF716-40AE-4537-9F4F-2809ED6CABFD", false},   // no braces
      {u"{9E3AF716-40AE-4537-9F4F-2809ED6CABF}", false},  // one digit short
      {u"{9E3AF716-40AE-4537-9F4F-2809ED6CABFDD}", false},
      {u"{9E3AF716-40AE+4537-9F4F-2809ED6CABFD}", false},
      {u"{9E3AF716-40AE-4537-9F4G-2809ED6CABFD}", false},
      {u"{}", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    IID iid{};
    EXPECT_EQ(IIDFromString(c.text, &iid), c.ok ? S_OK : E_INVALIDARG) << std::string(c.text, c.text + 3);
    if (c.ok) {
      EXPECT_EQ(iid, kSample);
    }
  }
  // Starts as a real GUID, so the null class seen below must have been written by the failed call.
  CLSID clsid = kSample;
  EXPECT_EQ(CLSIDFromString(u"{}", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(clsid, CLSID_NULL) << "a text that cannot be read gives the null class";
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
}

TEST(GuidText, ProgIdsThroughTheRegistry) {
  ScratchRegistry registry;
  // Broken.Thing has a CLSID key with a cut-off GUID, while Missing.Thing has no key. Both are
  // expected to end in the same error.
  ScratchRegistry::Import(
      "[HKEY_CLASSES_ROOT\\Sample.Thing.1\\CLSID]\n@=\"{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}\"\n"
      "[HKEY_CLASSES_ROOT\\Broken.Thing\\CLSID]\n@=\"{9E3AF716}\"\n");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"sample.thing.1", &clsid), S_OK) << "names compare without case";
  EXPECT_EQ(clsid, kSample);
  // CLSIDFromString takes a ProgID as well as a GUID in braces.
  EXPECT_EQ(CLSIDFromString(u"Sample.Thing.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  EXPECT_EQ(CLSIDFromProgID(u"Broken.Thing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"Missing.Thing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"Missing.Thing", &clsid), CO_E_CLASSSTRING);
}

TEST(Bstr, LengthPrefixAndTerminator) {
  BSTR s = SysAllocString(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  // Lengths in bytes leave out the terminator: three units of two bytes make 6.
  EXPECT_EQ(SysStringByteLen(s), 6u);
  std::uint32_t word;
  std::memcpy(&word, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(word, 6u) << "the byte length sits in the word before the text";
  EXPECT_EQ(s[3], 0);

  BSTR zeros = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(SysStringLen(zeros), 4u);
  // Runs to index 4 to take in the terminator after the four zeroed units.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(zeros[i], 0);

  const char16_t inner[] = u"a\0b";
  BSTR embedded = SysAllocStringLen(inner, 3);
  EXPECT_EQ(SysStringLen(embedded), 3u) << "a BSTR keeps zeros of its own";
  EXPECT_EQ(winplat::BstrView(embedded), std::u16string_view(inner, 3));

  // Three bytes hold one whole unit, so the length in units rounds down to 1. The terminator is
  // two zero bytes placed straight after the data, at offsets 3 and 4.
  BSTR odd = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(reinterpret_cast<const char*>(odd)[3], 0);
  EXPECT_EQ(reinterpret_cast<const char*>(odd)[4], 0);

  // The source lies inside the string being replaced, so its text has to be copied before the old
  // block goes. From "abc", two units starting at s + 1 give "bc".
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 1, 2)) << "the new text may be part of the old";
  EXPECT_EQ(winplat::BstrView(s), u"bc");
  ASSERT_TRUE(SysReAllocString(&s, nullptr));
  EXPECT_EQ(s, nullptr);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // 0x7FFFFFFF units take 0xFFFFFFFE bytes, and the prefix and terminator push the total past 32
  // bits.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr) << "a length beyond 32 bits of bytes";
  SysFreeString(nullptr);
  // s is not in the list because the reallocation from null already freed it and set it to null.
  for (BSTR b : {zeros, embedded, odd}) SysFreeString(b);
}

// The tag in front keeps equal values of different types apart: 3 shows as "i4 3" or "r4
// 3.000000". Narrowing each character is enough for the plain ASCII texts used here.
std::string Show(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "empty";
    case VT_I4:
      return "i4 " + std::to_string(v.lVal);
    case VT_UI4:
      return "ui4 " + std::to_string(v.ulVal);
    case VT_R4:
      return "r4 " + std::to_string(v.fltVal);
    case VT_R8:
      return "r8 " + std::to_string(v.dblVal);
    case VT_BOOL:
      // VARIANT_TRUE is -1, so a conversion that stored 1 would show as "bool ?" and fail the
      // comparison.
      return v.boolVal == VARIANT_TRUE ? "bool true" : v.boolVal ? "bool ?" : "bool false";
    case VT_BSTR: {
      std::string s = "bstr ";
      for (char16_t c : winplat::BstrView(v.bstrVal)) s.push_back(static_cast<char>(c));
      return s;
    }
    default:
      return "vt " + std::to_string(v.vt);
  }
}

TEST(Variant, ChangeTypeTable) {
  // Range is judged after rounding: 2147483647.4 rounds to 2147483647 and fits a VT_I4, while
  // 2147483648.0 is one too many. Numeric text is rounded too, so "1.5" gives 2.
  struct Case {
    VARIANT from;
    VARTYPE to;
    USHORT flags;
    HRESULT hr;
    // Compared only when the change succeeds, so failing rows leave it empty.
    const char* shown;
  } cases[] = {
      {I4Variant(-7), VT_BSTR, 0, S_OK, "bstr -7"},
      {I4Variant(-7), VT_UI4, 0, DISP_E_OVERFLOW, ""},
      {I4Variant(3), VT_R4, 0, S_OK, "r4 3.000000"},
      {R8Variant(2.5), VT_I4, 0, S_OK, "i4 2"},  // half to even
      {R8Variant(3.5), VT_I4, 0, S_OK, "i4 4"},
      {R8Variant(-2.5), VT_I4, 0, S_OK, "i4 -2"},
      {R8Variant(2147483647.4), VT_I4, 0, S_OK, "i4 2147483647"},
      {R8Variant(2147483648.0), VT_I4, 0, DISP_E_OVERFLOW, ""},
      {R8Variant(4294967295.0), VT_UI4, 0, S_OK, "ui4 4294967295"},
      {R8Variant(1e300), VT_R4, 0, DISP_E_OVERFLOW, ""},
      {R8Variant(0.1), VT_BSTR, 0, S_OK, "bstr 0.1"},
      {R8Variant(1.5e20), VT_BSTR, 0, S_OK, "bstr 1.5E+20"},
      {R8Variant(0), VT_BOOL, 0, S_OK, "bool false"},
      {R8Variant(0.25), VT_BOOL, 0, S_OK, "bool true"},
      {BoolVariant(true), VT_I4, 0, S_OK, "i4 -1"},
      {BoolVariant(true), VT_BSTR, 0, S_OK, "bstr -1"},
      {BoolVariant(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr False"},
      {TextVariant(u" 42 "), VT_I4, 0, S_OK, "i4 42"},
      {TextVariant(u"+1.5"), VT_R8, 0, S_OK, "r8 1.500000"},
      {TextVariant(u"1.5"), VT_I4, 0, S_OK, "i4 2"},
      {TextVariant(u"1,5"), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},  // the C locale's point only
      {TextVariant(u"abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {TextVariant(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {TextVariant(u"1e999"), VT_R8, 0, DISP_E_OVERFLOW, ""},
      {TextVariant(u"TRUE"), VT_BOOL, 0, S_OK, "bool true"},
      {TextVariant(u"0"), VT_BOOL, 0, S_OK, "bool false"},
      {TextVariant(u"x"), VT_BSTR, 0, S_OK, "bstr x"},
      {VARIANT{}, VT_BSTR, 0, S_OK, "bstr "},  // empty
      {VARIANT{}, VT_R8, 0, S_OK, "r8 0.000000"},
      {I4Variant(1), VT_I2, 0, DISP_E_BADVARTYPE, ""},
  };
  // Taken by non-const reference because the loop clears c.from, which may own a text.
  for (Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
    EXPECT_EQ(hr, c.hr) << Show(c.from) << " to " << c.to;
    if (hr == S_OK) {
      EXPECT_EQ(Show(out), c.shown) << Show(c.from);
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY) << "a failed change leaves the target as it was";
    }
    VariantClear(&out);
    VariantClear(&c.from);
  }
}

TEST(Variant, ChangeInPlaceCopyAndReferences) {
  VARIANT v = TextVariant(u"12");
  // Source and target are the same variant, so the number must be read from the text before the
  // text is freed.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK) << "the text is freed, not leaked";
  EXPECT_EQ(Show(v), "i4 12");

  VARIANT copy;
  VariantInit(&copy);
  VARIANT text = TextVariant(u"hello");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal) << "a copy owns its own text";
  EXPECT_EQ(Show(copy), "bstr hello");
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK) << "the old text of the target is freed";
  EXPECT_EQ(Show(copy), "i4 12");
  VariantClear(&text);

  ULONG size = 77;
  VARIANT ref;
  VariantInit(&ref);
  // The variant holds only the address of size, and the conversion reads through it: 77 becomes
  // 77.0.
  ref.vt = VT_BYREF | VT_UI4;
  ref.pulVal = &size;
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(VariantChangeType(&value, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(value.dblVal, 77.0);
  EXPECT_EQ(VariantClear(&ref), S_OK) << "a reference owns nothing";
  EXPECT_EQ(size, 77u);

  VARIANT bad;
  VariantInit(&bad);
  // VT_I2 is a type this layer refuses. The tag is set by hand to show that clearing and copying
  // report it.
  bad.vt = VT_I2;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
}

}  // namespace
