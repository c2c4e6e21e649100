// Reading a description file: the read's set-up and end, its error report, and the actions
// of the grammar that build the tree.
#include "engine/store/desc_reader.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/foundation/sys_heap.h"
#include "engine/store/desc_reader_state.h"
#include "engine/store/package_table.h"
#include "engine/store/store_identity.h"
#include "engine/store/store_messages.h"
#include "engine/store/text_format.h"
#include "platform/win/files.h"

namespace {

// Explicit picture lists get unique catalogue names: the list's name and "@" with this
// counter, incremented before each use, in hexadecimal.
std::atomic<std::uint32_t> g_list_counter{1000};

// Index 0 is the root and each open node sits one deeper. Skipped sections move the depth without
// storing nodes, so this is meaningful only while skip is false.
FxNode* CurrentNode(DescReader* r) { return r->parents[r->depth]; }

// Null data makes an empty node, which DescNodeEnd fills later. Returns null, with nothing
// appended, when the node cannot be made.
FxNode* AppendNode(DescReader* r, const FxNodeData* data, FxNode* parent) {
  FxNode* node = FxNodeNew(r->tree, data);
  if (node) FxNodeAppend(r->tree, node, parent);
  return node;
}

// Runs after a successful parse. A tree left without nodes gets one "Default" effect, so a
// successful read never leaves the root empty. Groups are merged only when more than one section
// was taken.
void FinishRead(DescReader* r) {
  FxTree* tree = r->tree;
  FxNode* root = tree->root;
  if (!FxNodeFirstChild(root)) {
    FxNodeData data{};
    data.texts[FX_LANG_ENG] = {"Default", ""};
    data.kind = FX_NODE_EFFECT;
    if (!AppendNode(r, &data, root)) DescFail(r, "cannot create 'SN' - no mem");
  } else if (r->sections_taken > 1) {
    FxTreeMergeGroups(tree, root);
    FxTreeNormalizeAndRefresh(root);
  }
}

// Restarts playback settings along with the source, so values set earlier for the layer do not
// survive a new source. The layer keeps the entry's id, not its pointer.
void SetImageSource(DescReader* r, std::uint8_t kind, CatalogueEntry* entry) {
  FxLayer* layer = r->layer;
  layer->kind = kind;
  layer->play_mode = PLAY_FORWARD;
  layer->loops = 1;
  layer->entry = CatalogueEntryIdOf(entry);
}

}  // namespace

// Never returns: it reports the message with file and line, then throws to the handler in
// DescReadStream. Callers therefore go on without a check after it, and whatever they held in the
// parse pool is released there.
void DescFail(DescReader* reader, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string detail = TextFormatV(format, args);
  va_end(args);
  const std::string message =
      TextFormat("File %#s line %d\n\n", reader->file_name, static_cast<int>(reader->line)) + detail;
  reader->error = true;
  StoreReportMessage(message.c_str());
  throw DescReadAbort{};
}

void* DescParseAlloc(DescReader* reader, std::size_t size) {
  // The pool takes 32-bit sizes. Without this limit a size of 0x100000010 would be cut to 16 and
  // the block overrun.
  if (size >= 0xFFFFFF00u) return nullptr;
  return PoolAllocSized(reader->pool, static_cast<std::uint32_t>(size), 0);
}

void* DescParseRealloc(DescReader* reader, void* block, std::size_t size) {
  // A refused size leaves the old block as it was, still owned by the caller.
  if (size >= 0xFFFFFF00u) return nullptr;
  return PoolReallocSized(reader->pool, block, static_cast<std::uint32_t>(size), 0);
}

void DescParseFree(DescReader* reader, void* block) { PoolFreeSized(reader->pool, block); }

// Copies the scanner's current text with its terminating zero, since the text changes with the
// next token. The action that receives the copy frees it; an aborted read leaves it to the pool.
char* DescTakeString(DescReader* reader) {
  auto* copy = static_cast<char*>(DescParseAlloc(reader, static_cast<std::size_t>(reader->text_length) + 1));
  if (!copy) DescFail(reader, "cannot store string - no mem");
  std::memcpy(copy, reader->text, static_cast<std::size_t>(reader->text_length) + 1);
  return copy;
}

void DescVersion(DescReader* reader, std::int32_t version) {
  if (version <= kDescFileVersion) return;
  // The umlauts are single bytes. The literal is split after \xFC because a hexadecimal escape
  // takes in all hex digits that follow, and "be" would be read as part of it.
  DescFail(reader,
           "Effekt-Vorlagen wurden mit Orvalis Version %d erstellt und\n"
           "k\xF6nnen mit der vorligenden Version %d nicht geladen werden.\n"
           "Sie k\xF6nnen \xFC" "ber %s eine neuere Version beziehen.",
           static_cast<int>(version), kDescFileVersion, kMakerWebAddress);
}

void DescPackagesEntry(DescReader* reader, char* package) {
  if (reader->context) PackageAddQuiet(reader->context, package);
  DescParseFree(reader, package);
}

// Clears a skip left by an earlier section and goes back to the root, so this section's nodes are
// appended there. The count tells FinishRead whether merging is needed.
void DescSectionPlain(DescReader* reader) {
  reader->skip = false;
  reader->depth = 0;
  ++reader->sections_taken;
}

// A section of a current package is still parsed but builds no nodes and is not counted as taken.
// Without a context there is nothing to compare with, and the section is read.
void DescSectionPackage(DescReader* reader, char* package) {
  if (reader->context && PackageIsCurrent(reader->context, package)) {
    reader->skip = true;
    reader->depth = 0;
  } else {
    if (reader->context) PackageAddFlagged(reader->context, package);
    DescSectionPlain(reader);
  }
  DescParseFree(reader, package);
}

// Clears the flags that DescNodeStart copies into the node, so they have to be gathered between
// the two calls. All effects share one scratch settings block, which is why it is initialised
// again for each.
void DescNodeBegin(DescReader* reader, std::uint8_t kind) {
  reader->node_flags = 0;
  if (kind == FX_NODE_EFFECT) FxSettingsInit(reader->scratch);
}

void DescNodeStart(DescReader* reader, std::uint8_t kind) {
  // The nesting limit holds in skipped sections too: they are read like any other.
  if (reader->depth >= kDescNestLimit) {
    if (kind == FX_NODE_GROUP)
      DescFail(reader, "too many 'DIR's, max=%ld", static_cast<long>(kDescNestLimit));
    DescFail(reader, "too many 'DIR's, max=%d", kDescNestLimit);
  }
  // The depth is counted even here, because DescNodeEnd lowers it for skipped nodes too.
  if (reader->skip) {
    ++reader->depth;
    return;
  }
  if (kind == FX_NODE_EFFECT) FxSettingsMixer(reader->scratch)->alpha_time.flags |= WINDOW_REVERSE;
  FxNode* node = AppendNode(reader, nullptr, CurrentNode(reader));
  if (!node) DescFail(reader, "cannot create 'SN' - no mem");
  // Raised before storing, so entry 0 remains the root. The check above lets the index reach
  // kDescNestLimit itself, so parents needs one entry more than the limit.
  ++reader->depth;
  reader->parents[reader->depth] = node;
  node->flags = reader->node_flags;
}

// The node was appended empty at its start, so that children could attach to it; its kind and an
// effect's settings are stored only now that the body has been read.
void DescNodeEnd(DescReader* reader, std::uint8_t kind) {
  if (!reader->skip) {
    FxNode* node = CurrentNode(reader);
    FxNodeData data{};
    data.kind = kind;
    data.flags = node->flags;
    data.settings = kind == FX_NODE_EFFECT ? reader->scratch : nullptr;
    if (!FxNodeSetData(reader->tree, node, &data))
      DescFail(reader, kind == FX_NODE_GROUP ? "cannot store DIR-Datas - no mem" : "cannot store ITEM-Datas - no mem");
  }
  --reader->depth;
}

// The text lives in the parse pool, which ends with the read, so the tree gets its own copy. The
// copy is made before the old text is freed, and a repeated label replaces the earlier one.
void DescLabel(DescReader* reader, int slot, bool comment, char* text) {
  if (!reader->skip) {
    FxNodeText& texts = CurrentNode(reader)->texts[slot];
    char** place = comment ? &texts.comment : &texts.label;
    char* copy = FxTreeStringDup(reader->tree, text);
    if (!copy) DescFail(reader, "cannot store string - no mem");
    FxTreeStringFree(reader->tree, *place);
    *place = copy;
  }
  DescParseFree(reader, text);
}

void DescImageFile(DescReader* reader, char* name) {
  SetImageSource(reader, LAYER_FILE, CatalogueFile(name));
  DescParseFree(reader, name);
}

void DescImageDirectory(DescReader* reader, char* name) {
  SetImageSource(reader, LAYER_DIR, CatalogueDirectory(name));
  DescParseFree(reader, name);
}

// Gives two lists of the same name separate entries. The counter starts at 1000 and is raised
// first, so the first list called "a" becomes "a@3e9". Being atomic, it also keeps reads on
// different threads apart.
void DescImageListBegin(DescReader* reader, char* name) {
  // The list's own name is at most 1023 characters, so name and suffix always fit a
  // catalogue name.
  const std::uint32_t counter = ++g_list_counter;
  const std::string unique = TextFormat("%s@%lx", name, static_cast<unsigned long>(counter));
  DescParseFree(reader, name);
  reader->list = CatalogueDirectory(unique.c_str());
  SetImageSource(reader, LAYER_DIR, reader->list);
}

void DescImageListMember(DescReader* reader, char* name) {
  // A list or picture that the catalogue did not give is passed over silently, and the read goes
  // on.
  if (reader->list) {
    if (CatalogueEntry* member = CatalogueFile(name)) CatalogueEntryAppend(reader->list, member);
  }
  DescParseFree(reader, name);
}

// Letters count in either case and others are ignored. The bits are added to those already set, so
// calls with different shifts build up one value: "hv" sets both flags, moved up by shift.
void DescFlip(DescReader* reader, char* text, int shift) {
  std::uint8_t bits = 0;
  if (std::strpbrk(text, "Hh")) bits |= FLIP_H;
  if (std::strpbrk(text, "Vv")) bits |= FLIP_V;
  reader->keyframe->flip |= static_cast<std::uint8_t>(bits << shift);
  DescParseFree(reader, text);
}

// The stream and the tree remain the caller's. A failed read returns 0 but does not take back
// nodes already appended.
int DescReadStream(EditorContext* context, const char* name, std::FILE* stream, FxTree* tree) {
  DescReader reader{};
  reader.context = context;
  reader.file_name = name ? name : "";
  reader.stream = stream;
  reader.tree = tree;
  reader.line = 1;
  reader.pool = PoolCreate(nullptr, kDescParsePuddleSize, 0);
  if (!reader.pool) return 0;
  reader.scratch = static_cast<FxSettings*>(PoolAlloc(reader.pool, sizeof(FxSettings), MEM_ZERO));
  if (!reader.scratch) {
    PoolDelete(reader.pool);
    return 0;
  }
  FxSettingsSetDefaults(reader.scratch);

  try {
    // An existing root is kept, so a description can be read into a tree that already has content.
    if (!tree->root) {
      FxNodeData data{};
      data.texts[FX_LANG_ENG] = {"Root", ""};
      data.kind = FX_NODE_GROUP;
      FxNode* root = FxNodeNew(tree, &data);
      if (!root) DescFail(&reader, "cannot create 'SN' - no mem");
      FxNodeAppend(tree, root, nullptr);
    }
    reader.parents[0] = tree->root;
    // Inside the try block because DescFail leaves by throwing.
    if (!DescScannerCreate(&reader)) DescFail(&reader, "out of dynamic memory in yy_create_buffer()");
    if (DescParse(&reader) == 0) FinishRead(&reader);
  } catch (const DescReadAbort&) {
  } catch (const std::bad_alloc&) {
    // No memory left for even the message: the read fails without one.
    reader.error = true;
  }
  // The scanner's buffers and the parser's stacks all live in the parse Pool.
  PoolDelete(reader.pool);
  return reader.error ? 0 : 1;
}

int DescReadFile(EditorContext* context, const char* path, FxTree* tree) {
  // Binary mode hands the bytes to the scanner without line-end translation. The path also serves
  // as the file name in error messages.
  std::FILE* stream = winplat::OpenFileStream(path, "rb");
  if (!stream) return 0;
  const int result = DescReadStream(context, path, stream, tree);
  std::fclose(stream);
  return result;
}
