// The writer of the effect description format. The output is canonical: a fixed head, a
// fixed order of keywords, one tab per level, and every value that equals its default left
// out. Whatever it writes, the reader reads back into the same tree, except that:
//   - strings longer than the reader takes (1023 characters) are cut there;
//   - control characters other than TAB, LF and ESC are left out of strings, and labels and
//     comments of the slot without keyword (slot 4) are not written;
//   - values the format cannot carry (flip bits 4 to 7, window flags, unknown layer kinds,
//     which render as NONE) are written as their defaults.
// A tree nested deeper than the reader takes is not written at all.
#pragma once

#include <cstdio>

#include "platform/win/win_types.h"

struct EditorContext;
struct FxNode;
struct FxSettings;
struct FxTree;

// Writes node and its subtree (a root: only its children) to the file, with the context's
// package list when with_packages is set. The file is replaced only when everything was
// written: 1, or 0 when it could not be written (what was there stays).
int DescWriteFile(EditorContext* context, const char* path, FxNode* node, int with_packages);
// The settings file: the tree's root with packages; 0 when the tree has no root.
int DescWriteSettingsFile(EditorContext* context, const char* path, FxTree* tree);
// An exported subtree, without packages.
int DescWriteTree(EditorContext* context, const char* path, FxNode* node);
// The same text to an open stream: 1, or 0 when the tree nests too deep or the stream
// reported a write error.
int DescWriteStream(std::FILE* stream, EditorContext* context, FxNode* node, int with_packages);
// One FXSETTINGS block of the settings at the outermost level (its braces without tabs) to an
// open stream: 1, or 0 when the stream reported a write error.
int DescWriteSettingsBlock(std::FILE* stream, const FxSettings* settings);

// The clock whose local time is written into the head (null: the system's).
using DescClockFn = void (*)(SYSTEMTIME* now);
void DescWriterSetClock(DescClockFn clock);
