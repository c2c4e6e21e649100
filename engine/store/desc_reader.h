// The reader of the effect description format: turns one description file into nodes of an
// FxTree. The first error ends the read; it is reported, as "File "<name>" line <n>" and an
// empty line followed by what went wrong, through the store's message sink. What was read
// before the error stays in the tree.
//
// Each read has its own state, so reads may run on several threads at once on different
// trees; the catalogue they fill is the process's and needs the engine lock as always.
#pragma once

#include <cstdio>

struct EditorContext;
struct FxTree;

// The format version this reader reads; files of a higher version are refused.
constexpr int kDescFileVersion = 2;
// DIR and ITEM nest at most this deep below the root.
constexpr int kDescNestLimit = 31;
// Strings hold at most this many characters.
constexpr int kDescStringMax = 1023;

// Reads the file into the tree. With a context, package sections that the context's package
// table holds as current are skipped and the others registered, and a PACKAGES block fills
// the table; without one, every section is taken. 1, or 0 when the file cannot be opened or
// an error was reported.
int DescReadFile(EditorContext* context, const char* path, FxTree* tree);
// The same over an open stream; name is the file name used in messages.
int DescReadStream(EditorContext* context, const char* name, std::FILE* stream, FxTree* tree);
