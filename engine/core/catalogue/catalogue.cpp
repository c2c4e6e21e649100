/*
 * Keeps a catalogue's names and entries in two trees, with a table beside them for lookup by id. A
 * text is first turned into a name record, and its entry is then found by that record's address,
 * so giving a record another text leaves the entry tree in order. A new entry goes into the entry
 * tree and the id table together, which keeps the two in step. The catalogue, its entries and its
 * names all lie in one pool or in that pool's child, so deleting the outer pool releases them at
 * once, after the movies are closed.
 */
#include "engine/core/catalogue/catalogue.h"

#include <cstring>
#include <functional>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/sys_heap.h"

namespace {

constexpr std::uint32_t kCataloguePuddle = 8192;
constexpr std::uint32_t kNamePuddle = 4096;
constexpr std::uint32_t kFirstIdCapacity = 64;
constexpr std::size_t kNameLimit = kCataloguePathSize - 1;

// Ids are unique in the process, across catalogues, so that an id kept from a freed catalogue
// never finds an entry of a later one.
CatalogueEntryId g_next_id = 1;

int CompareNameTexts(AvlTree*, void* node_key, void* other_key) {
  return CompareNames(static_cast<const char*>(node_key), static_cast<const char*>(other_key));
}

// std::less gives a total order even for pointers into separate allocations, which a plain < does
// not promise.
int CompareNameRecords(AvlTree*, void* node_key, void* other_key) {
  if (node_key == other_key) return 0;
  return std::less<void*>()(node_key, other_key) ? -1 : 1;
}

// The header doubles as the end marker: its right link leads to the root, and reaching the header
// again means the key is absent. The comparison takes the node's key first, so a positive result
// leads left.
AvlNode* Lookup(AvlTree* tree, void* key) {
  AvlNode* const header = &tree->header;
  AvlNode* n = header->right;
  while (n != header) {
    const int c = tree->compare(tree, n->key, key);
    if (c == 0) return n;
    n = c > 0 ? n->left : n->right;
  }
  return nullptr;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Makes room for one more id in the id table.
bool ReserveId(Catalogue* c) {
  if (c->entry_count < c->id_capacity) return true;
  // Capacity goes 64, 128, 256 and so on; the 64-bit arithmetic keeps the byte count exact until
  // it is checked against the limit.
  const std::uint64_t wanted = c->id_capacity ? std::uint64_t(c->id_capacity) * 2 : kFirstIdCapacity;
  const std::uint64_t bytes = wanted * sizeof(CatalogueEntry*);
  if (bytes > 0xFFFF0000u) return false;
  void* grown = PoolReallocSized(c->pool, c->by_id, static_cast<std::uint32_t>(bytes), 0);
  if (!grown) return false;
  c->by_id = static_cast<CatalogueEntry**>(grown);
  c->id_capacity = static_cast<std::uint32_t>(wanted);
  return true;
}

CatalogueEntry* NewEntry(Catalogue* c, CatalogueName* name, std::uint16_t kind) {
  // A counter that has wrapped to 0 stops new entries, because 0 means no entry and later ids
  // would repeat. The table slot is secured before the entry is allocated, so a failure leaves no
  // entry half filed.
  if (g_next_id == 0 || !ReserveId(c)) return nullptr;
  auto* e = static_cast<CatalogueEntry*>(PoolAlloc(c->pool, sizeof(CatalogueEntry), MEM_ZERO));
  if (!e) return nullptr;
  e->name = name;
  e->kind = kind;
  e->id = g_next_id++;
  e->node.key = name;
  AvlInsert(&c->entries, &e->node, nullptr);
  c->by_id[c->entry_count++] = e;
  return e;
}

CatalogueEntry* AddEntry(Catalogue* c, const char* name, std::uint16_t kind) {
  if (!c || !name) return nullptr;
  CatalogueName* record;
  if (!CatalogueInternName(c, name, &record)) return nullptr;
  if (CatalogueEntry* existing = CatalogueEntryOfName(c, record)) return existing;
  return NewEntry(c, record, kind);
}

}  // namespace

Catalogue* CatalogueCreate() {
  Pool* pool = PoolCreate(nullptr, kCataloguePuddle, 0);
  if (!pool) return nullptr;
  auto* c = static_cast<Catalogue*>(PoolAlloc(pool, sizeof(Catalogue), MEM_ZERO));
  Pool* name_pool = c ? PoolCreate(pool, kNamePuddle, 0) : nullptr;
  // Also reached when the catalogue itself could not be allocated; deleting the outer pool covers
  // both cases.
  if (!name_pool) {
    PoolDelete(pool);
    return nullptr;
  }
  c->pool = pool;
  c->name_pool = name_pool;
  AvlInit(&c->names, CompareNameTexts);
  AvlInit(&c->entries, CompareNameRecords);
  return c;
}

void CatalogueDelete(Catalogue* catalogue) {
  if (!catalogue) return;
  // This walks the entries, and they and the catalogue structure lie in the pool, so it has to
  // come before the pool is deleted.
  CatalogueCloseMoviesIn(catalogue);
  PoolDelete(catalogue->pool);  // the name pool lives inside it
}

int CatalogueInternName(Catalogue* catalogue, const char* text, CatalogueName** out) {
  *out = nullptr;
  if (!catalogue || !text) return 0;
  const std::size_t len = std::strlen(text);
  // Longer names would not fit the buffers they are resolved in; refusing them beats
  // resolving a cut name to some other file.
  if (len > kNameLimit) return 0;
  if (AvlNode* found = Lookup(&catalogue->names, const_cast<char*>(text))) {
    *out = reinterpret_cast<CatalogueName*>(found);
    return -1;
  }
  // Zeroed memory leaves state at NAME_UNRESOLVED, so the name is searched for at its first use.
  auto* record = static_cast<CatalogueName*>(PoolAlloc(catalogue->name_pool, sizeof(CatalogueName), MEM_ZERO));
  if (!record) return 0;
  auto* copy = static_cast<char*>(PoolAllocSized(catalogue->name_pool, static_cast<std::uint32_t>(len + 1), 0));
  if (!copy) {
    PoolFree(catalogue->name_pool, record, sizeof(CatalogueName));
    return 0;
  }
  std::memcpy(copy, text, len + 1);
  record->text = copy;
  // The key is the record's own copy, so the tree does not depend on the caller's buffer.
  record->node.key = copy;
  AvlInsert(&catalogue->names, &record->node, nullptr);
  record->indexed = 1;
  *out = record;
  return 1;
}

int CatalogueKnowsName(Catalogue* catalogue, const char* text) {
  return catalogue && text && Lookup(&catalogue->names, const_cast<char*>(text)) ? 1 : 0;
}

int CatalogueRename(Catalogue* catalogue, CatalogueName* name, const char* text) {
  const std::size_t len = std::strlen(text);
  if (len > kNameLimit) return 0;
  // The copy is made before the index is touched, so running out of memory leaves the record as it
  // was.
  auto* copy = static_cast<char*>(PoolAllocSized(catalogue->name_pool, static_cast<std::uint32_t>(len + 1), 0));
  if (!copy) return 0;
  std::memcpy(copy, text, len + 1);
  // Removal comes before the key changes, because the tree is still ordered by the old text.
  if (name->indexed) AvlRemove(&catalogue->names, &name->node);
  name->text = copy;
  name->node.key = copy;
  // A non-null result means another record already holds this text; indexed then stays 0, so a
  // later rename does not try to remove a node that is not in the tree.
  name->indexed = AvlInsert(&catalogue->names, &name->node, nullptr) ? 0 : 1;
  return 1;
}

CatalogueEntry* CatalogueEntryOfName(Catalogue* catalogue, const CatalogueName* name) {
  AvlNode* n = Lookup(&catalogue->entries, const_cast<CatalogueName*>(name));
  return n ? reinterpret_cast<CatalogueEntry*>(n) : nullptr;
}

CatalogueEntry* CatalogueFollowAliases(Catalogue* catalogue, CatalogueEntry* entry) {
  // A chain longer than the number of entries has come round in a circle.
  std::uint32_t steps = 0;
  while (entry && entry->kind == CATALOGUE_ALIAS) {
    // With 3 entries a chain that ends takes fewer than 4 steps, so the fourth step proves a
    // circle.
    if (++steps > catalogue->entry_count) return nullptr;
    entry = entry->target ? CatalogueEntryOfName(catalogue, entry->target) : nullptr;
  }
  return entry;
}

CatalogueEntry* CatalogueAddFile(Catalogue* catalogue, const char* name) {
  return AddEntry(catalogue, name, CATALOGUE_FILE);
}

CatalogueEntry* CatalogueAddDirectory(Catalogue* catalogue, const char* name) {
  return AddEntry(catalogue, name, CATALOGUE_DIRECTORY);
}

CatalogueEntry* CatalogueAddAlias(Catalogue* catalogue, const char* name, const char* target) {
  if (!catalogue || !name || !target) return nullptr;
  CatalogueName* target_record;
  // Only the target's name is needed here; its entry may be added later, since aliases are
  // followed at lookup.
  if (!CatalogueInternName(catalogue, target, &target_record)) return nullptr;
  CatalogueEntry* e = AddEntry(catalogue, name, CATALOGUE_ALIAS);
  if (!e) return nullptr;
  // AddEntry may have returned an existing entry of another kind, so the kind is set here as well.
  e->kind = CATALOGUE_ALIAS;
  e->target = target_record;
  return e;
}

CatalogueEntry* CatalogueFindEntry(Catalogue* catalogue, const char* name) {
  if (!catalogue || !name) return nullptr;
  // Looks up without interning, so asking for an unknown name adds nothing.
  AvlNode* n = Lookup(&catalogue->names, const_cast<char*>(name));
  if (!n) return nullptr;
  return CatalogueFollowAliases(catalogue, CatalogueEntryOfName(catalogue, reinterpret_cast<CatalogueName*>(n)));
}

CatalogueEntry* CatalogueEntryFromIdIn(Catalogue* catalogue, CatalogueEntryId id) {
  if (!catalogue || id == 0) return nullptr;
  // The table is in ascending id order: entries get their ids as they are made.
  std::uint32_t low = 0;
  // Ids may have gaps, as other catalogues draw from the same counter. With ids 3, 7, 9, a search
  // for 8 tries 7, then 9, and ends with low and high both 2.
  std::uint32_t high = catalogue->entry_count;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    CatalogueEntry* e = catalogue->by_id[mid];
    if (e->id == id) return e;
    if (e->id < id)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

const char* CatalogueCanonicalNameIn(Catalogue* catalogue, const char* name) {
  if (!catalogue || !name || !*name || std::strchr(name, ':')) return name;
  const std::size_t len = std::strlen(name);
  const bool starts_component = IsSeparator(name[0]);
  // Each call may walk the whole name index, so its cost grows with the number of names.
  for (AvlNode* n = AvlWalk(&catalogue->names, nullptr); n; n = AvlWalk(&catalogue->names, n)) {
    const char* text = reinterpret_cast<CatalogueName*>(n)->text;
    const std::size_t text_len = std::strlen(text);
    if (text_len < len || CompareNoCase(text + (text_len - len), name) != 0) continue;
    // Only whole path components match: x.jpg is not fox.jpg.
    if (text_len == len || starts_component || IsSeparator(text[text_len - len - 1])) return text;
  }
  return name;
}
