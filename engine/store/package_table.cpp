/*
 * Keeps installed packages as strings in the context, with flags and old versions in arrays under
 * the same index. Slots fill from 0 without gaps, and both FindSlot and PackageCount rely on this
 * by stopping at the first null. Names and versions are not stored apart: Split takes them from
 * the string at each use. Add finds the slot by name, leaves it alone when it is current, and
 * otherwise replaces its string or takes the next free slot.
 */
#include "engine/store/package_table.h"

#include <cstring>
#include <string>

#include "engine/core/foundation/compare_no_case.h"

namespace {

bool InRange(int index) { return index >= 0 && index < kPackageSlots; }

// The part before the last point, and the version after it when there is a point.
struct PackageParts {
  std::string name;
  bool has_version;
  int version;
};

// Leading blanks, a sign and decimal digits; anything after them is ignored, and values
// beyond the int range stop at its ends.
int ParseVersion(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  // Digits are taken only while the value still fits an int, so the long long cannot overflow
  // however long the text is. "2147483648" passes the limit by one and comes out as 2147483647.
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value <= 0x7FFFFFFF) value = value * 10 + (*text - '0');
  if (value > 0x7FFFFFFF) value = negative ? 0x80000000LL : 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

PackageParts Split(const char* package) {
  // Only the last point separates: "Fx.Wipes.3" is name "Fx.Wipes" with version 3. A point without
  // digits after it still counts as a version, namely 0.
  const char* point = std::strrchr(package, '.');
  if (!point) return {package, false, 0};
  return {std::string(package, point), true, ParseVersion(point + 1)};
}

int FindSlot(const EditorContext* context, const std::string& name) {
  for (int i = 0; i < kPackageSlots && context->packages.strings[i]; ++i)
    if (CompareNoCase(Split(context->packages.strings[i]).name.c_str(), name.c_str()) == 0) return i;
  return -1;
}

// Whether the slot's package counts as current for the given one.
bool Current(const PackageParts& given, const char* held) {
  const PackageParts slot = Split(held);
  // A package without version is current only against a slot without one, so adding "Wipes"
  // replaces a held "Wipes.3", and adding "Wipes.3" replaces a held "Wipes".
  if (!given.has_version) return !slot.has_version;
  if (!slot.has_version) return false;
  return slot.version >= given.version;
}

void Add(EditorContext* context, const char* package, bool mark) {
  if (!package) return;
  PackageTable& table = context->packages;
  const PackageParts given = Split(package);
  int slot = FindSlot(context, given.name);
  if (slot >= 0 && Current(given, table.strings[slot])) return;
  // Without gaps the count is also the index of the first free slot, and it equals kPackageSlots
  // when the table is full.
  if (slot < 0) slot = PackageCount(context);
  if (slot == kPackageSlots) return;
  // A slot never goes empty: the table has no gaps.
  char* copy = ContextStringDup(context, package);
  // The copy is made before the old string is given up, so when memory runs out the slot and its
  // flags stay as they were.
  if (!copy) return;
  if (mark) {
    // This must run while the slot still holds the old string. For a new slot PackageVersion finds
    // null and gives 0.
    table.old_versions[slot] = static_cast<std::uint16_t>(PackageVersion(context, slot));
    table.flags[slot] |= PACKAGE_UPDATED;
  }
  ContextStringFree(context, table.strings[slot]);
  table.strings[slot] = copy;
}

}  // namespace

int PackageIsCurrent(EditorContext* context, const char* package) {
  if (!package) return 0;
  const PackageParts given = Split(package);
  const int slot = FindSlot(context, given.name);
  return slot >= 0 && Current(given, context->packages.strings[slot]) ? 1 : 0;
}

void PackageAddQuiet(EditorContext* context, const char* package) { Add(context, package, false); }
void PackageAddFlagged(EditorContext* context, const char* package) { Add(context, package, true); }

const char* PackageGet(EditorContext* context, int index) {
  return InRange(index) ? context->packages.strings[index] : nullptr;
}

int PackageFind(EditorContext* context, const char* package) {
  return package ? FindSlot(context, Split(package).name) : -1;
}

int PackageVersion(EditorContext* context, int index) {
  const char* held = PackageGet(context, index);
  if (!held) return 0;
  const PackageParts parts = Split(held);
  return parts.has_version ? parts.version : 0;
}

char* PackageName(EditorContext* context, char* buffer, std::uint32_t size, int index) {
  const char* held = PackageGet(context, index);
  if (!held || size == 0) return nullptr;
  const std::string name = Split(held).name;
  // The size of 0 was refused above, since size - 1 would wrap to a huge number. With a size of 4,
  // "Wipes.3" gives "Wip".
  const std::size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return buffer;
}

int PackageAnyUpdated(EditorContext* context) {
  for (int i = 0; i < kPackageSlots; ++i)
    if (context->packages.flags[i] & PACKAGE_UPDATED) return 1;
  return 0;
}

int PackageIsUpdated(EditorContext* context, int index) {
  return InRange(index) && (context->packages.flags[index] & PACKAGE_UPDATED) ? 1 : 0;
}

int PackageOldVersion(EditorContext* context, int index) {
  return InRange(index) ? context->packages.old_versions[index] : 0;
}

int PackageCount(EditorContext* context) {
  int n = 0;
  while (n < kPackageSlots && context->packages.strings[n]) ++n;
  return n;
}
