/*
 * Describes a file for display by asking the still-format probes first and the movie drivers only
 * when no probe accepts it. The caller's struct is written only on success.
 */
#include "engine/core/imageio/image_file_info.h"

#include <algorithm>
#include <cstring>

#include "engine/core/catalogue/image_format_names.h"
#include "engine/core/catalogue/movie_driver.h"
#include "engine/core/imageio/image_format_table.h"

namespace {

// Clamps instead of truncating: 70000 gives 65535, where a bare cast would give 4464.
std::uint16_t Saturated(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }

}  // namespace

int ImageFileInfo(const char* path, ImageInfo* info) {
  if (!path || !*path || !info) return 0;
  ImageFormatInfo found{};
  if (const ImageFormatEntry* row = ImageFormatFind(path, &found)) {
    *info = ImageInfo{};
    info->width = Saturated(found.width);
    info->height = Saturated(found.height);
    info->planes = found.planes;
    info->frames = 1;
    // Copies at most 79 characters into the zeroed array, so even a longer name stays
    // null-terminated.
    std::strncpy(info->format_name, row->row->name, kImageInfoNameSize - 1);
    return 1;
  }
  if (!ImageFormatKnown(path)) return 0;
  MovieInfo movie_info{};
  OpenMovie movie{};
  if (!MovieDriverOpen(path, &movie_info, MovieDriverList(), &movie)) return 0;
  MovieDriverClose(&movie);
  *info = ImageInfo{};
  info->width = Saturated(movie_info.width);
  info->height = Saturated(movie_info.height);
  info->planes = movie_info.planes;
  info->frames = Saturated(movie_info.frames);
  return 1;
}
