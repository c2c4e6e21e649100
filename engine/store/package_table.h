// The effect packages installed into the settings file. A package string is a name, a point
// and a decimal version ("Wipes.3"); names compare without regard to case, and a string
// without a point is a name without version. A section of a description file that belongs
// to a package is taken only when the table does not hold that package in the same or a
// newer version.
#pragma once

#include <cstdint>

#include "engine/store/editor_context.h"

// 1 when a slot holds the package's name in the same or a newer version, else 0.
int PackageIsCurrent(EditorContext* context, const char* package);
// Adds or updates the package; the flagged form marks the slot as installed or updated in
// this session and keeps the version it replaces. A full table takes nothing more.
void PackageAddQuiet(EditorContext* context, const char* package);
void PackageAddFlagged(EditorContext* context, const char* package);

// The slot's string; null beyond 99 or for an empty slot.
const char* PackageGet(EditorContext* context, int index);
// The slot holding the package's name, or -1.
int PackageFind(EditorContext* context, const char* package);
// The slot's version; 0 beyond 99, for an empty slot or a string without version.
int PackageVersion(EditorContext* context, int index);
// The slot's string without its version, at most size - 1 characters, in buffer; null beyond
// 99, for an empty slot or a size of 0.
char* PackageName(EditorContext* context, char* buffer, std::uint32_t size, int index);
int PackageAnyUpdated(EditorContext* context);
int PackageIsUpdated(EditorContext* context, int index);
int PackageOldVersion(EditorContext* context, int index);
// The number of filled slots.
int PackageCount(EditorContext* context);
