// Effect blobs of arbitrary bytes: decoding never fails badly, and whatever decodes encodes
// into a blob that decodes again, to settings that keep their blob and their values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/settings/fx_blob.h"
#include "fuzz/fuzz_sandbox.h"

namespace {

// A list decodes into a fresh entry each time; two lists match when their names before the
// '@' and their members do.
bool SameList(CatalogueEntryId a, CatalogueEntryId b) {
  CatalogueEntry* ea = CatalogueEntryFromId(a);
  CatalogueEntry* eb = CatalogueEntryFromId(b);
  if (CatalogueEntryKind(ea) != CATALOGUE_DIRECTORY || CatalogueEntryKind(eb) != CATALOGUE_DIRECTORY) return false;
  const std::string na = CatalogueEntryName(ea, 0);
  const std::string nb = CatalogueEntryName(eb, 0);
  if (na.find('@') == std::string::npos || na.substr(0, na.find('@')) != nb.substr(0, nb.find('@'))) return false;
  const std::uint32_t count = CatalogueFrameCount(ea);
  if (CatalogueFrameCount(eb) != count) return false;
  for (std::uint32_t i = 1; i <= count; ++i)
    if (std::string(CatalogueEntryNameNoList(ea, i)) != CatalogueEntryNameNoList(eb, i)) return false;
  return true;
}

bool SameSettings(const FxSettings& a, FxSettings b) {
  FxSettingsFixPointers(&b);
  const std::pair<const FxLayer*, FxLayer*> layers[] = {
      {&FxSettingsSources(&a)->source_a, &FxSettingsSources(&b)->source_a},
      {&FxSettingsSources(&a)->source_b, &FxSettingsSources(&b)->source_b},
      {&FxSettingsOverlay(&a)->overlay_gfx, &FxSettingsOverlay(&b)->overlay_gfx},
      {&FxSettingsOverlay(&a)->overlay_msk, &FxSettingsOverlay(&b)->overlay_msk},
      {&FxSettingsMixer(&a)->alpha_msk, &FxSettingsMixer(&b)->alpha_msk},
      {&FxSettingsMixer(&a)->texture, &FxSettingsMixer(&b)->texture},
  };
  for (const auto& [la, lb] : layers) {
    if (la->entry != lb->entry && SameList(la->entry, lb->entry)) lb->entry = la->entry;
  }
  return FxSettingsEqual(&a, &b) == 1;
}

bool Encode(const FxSettings& s, Pool* pool, FxBlobBuffer* out) {
  *out = FxBlobBuffer{pool, nullptr, 0};
  return FxBlobEncode(&s, out) == 1;
}

bool Decode(const FxBlobBuffer& in, FxSettings* s) {
  FxSettingsInit(s);
  return FxBlobDecode(s, &in) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records hold at most 8 KB of blob; larger inputs only slow the search down.
  if (size > 65536) return 0;
  if (!CatalogueInit()) std::abort();
  FxSettings first;
  if (Decode(FxBlobBuffer{nullptr, data, static_cast<std::uint32_t>(size)}, &first)) {
    // A fuzzed blob can pair a layer kind with a source of the other kind (a kind item after
    // the source item); the first encoding settles the kind by the source, so the blob is a
    // fixed point from the second encoding on.
    Pool* pool = PoolCreate(nullptr, 1024, 0);
    FxBlobBuffer one;
    FxBlobBuffer two;
    FxBlobBuffer three;
    FxSettings second;
    FxSettings third;
    FxSettings fourth;
    if (!pool || !Encode(first, pool, &one) || !Decode(one, &second) || !Encode(second, pool, &two) ||
        !Decode(two, &third) || !Encode(third, pool, &three) || !Decode(three, &fourth))
      std::abort();
    if (two.length != three.length || std::memcmp(two.data, three.data, two.length) != 0) std::abort();
    if (!SameSettings(second, third) || !SameSettings(third, fourth)) std::abort();
    PoolDelete(pool);
  }
  CatalogueFree();
  return 0;
}
