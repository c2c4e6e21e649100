// The render op that loads a source picture: a still file through its format's reader, or one
// frame of a movie through its movie driver, as a colour picture or a one-plane grey picture.
#pragma once

#include <cstdint>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/imageio/image_format_table.h"
#include "engine/core/programs/render_program.h"

struct ImageLoadArgs {
  std::uint32_t colour;      // 1: a colour picture is wanted; 0: a one-plane grey picture
  CatalogueEntryId entry;    // the source
  std::uint32_t frame;       // 1-based; any number from 1 loads a still file
};
static_assert(sizeof(ImageLoadArgs) == 12);

// Appends the load op: 1, or 0 when memory runs out.
int ImageLoadEmit(RenderProgram* program, const CatalogueEntry* entry, std::uint32_t frame, std::uint32_t colour);
// The op: 1 with the picture pushed, or -1. An entry with an open movie reads a frame of it;
// any other entry loads the file (or directory member) it names.
std::int32_t ImageLoadRun(OpContext* ctx, const std::uint8_t* args);
// The still part of the op.
std::int32_t ImageLoadPicture(OpContext* ctx, const ImageLoadArgs* args);
// The still part once the file's format row and header are known: the picture is chosen from
// the row's capabilities, filled by its loader and brought to the wanted kind. Pictures above
// the readers' pixel budget are refused before anything is allocated.
std::int32_t ImageLoadWithRow(OpContext* ctx, const ImageFormatEntry* row, const ImageFormatInfo* info,
                              const char* path, std::uint32_t want_colour);
// The movie part of the op, for an entry whose movie is open.
std::int32_t MovieLoadFrame(OpContext* ctx, const ImageLoadArgs* args);
