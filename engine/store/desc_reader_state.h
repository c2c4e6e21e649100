// The state of one read of a description file, shared by the scanner, the parser and the
// actions that build the tree. Not part of the store's interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/store/desc_reader.h"
#include "engine/store/fx_tree.h"

constexpr std::uint32_t kDescParsePuddleSize = 8192;

// Thrown by DescFail after the message went out; caught where the read began.
struct DescReadAbort {};

struct DescReader {
  EditorContext* context;  // package table, or null
  const char* file_name;   // for messages
  std::FILE* stream;
  FxTree* tree;
  Pool* pool;      // the parse Pool: scanner buffers, parser stacks, strings; one per read
  void* scanner;   // the scanner's state, from the parse Pool

  FxNode* parents[kDescNestLimit + 1];  // [0] the root, [d] the node being built at depth d
  int depth;                            // 0 at the start of each section
  bool skip;                            // the section's package is installed already
  std::uint8_t node_flags;              // ANCHOR and DELTA after the ':'
  int sections_taken;
  bool error;

  long line;          // starts at 1
  long string_line;   // where the open string began
  long comment_line;  // where the open comment began
  char text[kDescStringMax + 1];  // the string being read
  int text_length;

  FxSettings* scratch;  // the ITEM being read
  FxLayer* layer;       // targets of the open blocks
  FxWindow* window;
  FxKeyframe* keyframe;
  FxDynamic* dynamic;
  CatalogueEntry* list;  // the explicit picture list being filled
};

// Reports "File "<name>" line <n>\n\n" and the formatted text, marks the read as failed and
// leaves it.
[[noreturn]] void DescFail(DescReader* reader, const char* format, ...);

// Memory of the parse Pool for the scanner and the parser; every block goes with the Pool.
void* DescParseAlloc(DescReader* reader, std::size_t size);
void* DescParseRealloc(DescReader* reader, void* block, std::size_t size);
void DescParseFree(DescReader* reader, void* block);
// A copy of the string being read, in the parse Pool.
char* DescTakeString(DescReader* reader);

// The actions of the grammar.
void DescVersion(DescReader* reader, std::int32_t version);
void DescPackagesEntry(DescReader* reader, char* package);
void DescSectionPlain(DescReader* reader);
void DescSectionPackage(DescReader* reader, char* package);
void DescNodeBegin(DescReader* reader, std::uint8_t kind);
void DescNodeStart(DescReader* reader, std::uint8_t kind);
void DescNodeEnd(DescReader* reader, std::uint8_t kind);
void DescLabel(DescReader* reader, int slot, bool comment, char* text);
void DescImageFile(DescReader* reader, char* name);
void DescImageDirectory(DescReader* reader, char* name);
void DescImageListBegin(DescReader* reader, char* name);
void DescImageListMember(DescReader* reader, char* name);
void DescFlip(DescReader* reader, char* text, int shift);

// The scanner and the parser (generated).
int DescParse(DescReader* reader);
int DescScannerCreate(DescReader* reader);
