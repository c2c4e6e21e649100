/*
 * Finds a driver that can open a movie and sends later reads and closes to that same driver.
 * MovieDriverOpen walks a null-ended list given by the caller, and the pair it stores in OpenMovie
 * is all that the other two calls use. The process's own list is one shared pointer, which is read
 * and replaced here without a lock.
 */
#include "engine/core/catalogue/movie_driver.h"

#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/paths.h"

namespace {

const MovieDriver* const kNoDrivers[] = {nullptr};
const MovieDriver* const* g_drivers = kNoDrivers;

bool ServesExtension(const MovieDriver* driver, const char* extension) {
  if (!extension) return true;
  for (const char* e : driver->extensions) {
    // The empty extension is tested first because it accepts files of every extension.
    if (e && (!*e || CompareNoCase(e, extension) == 0)) return true;
  }
  return false;
}

}  // namespace

const MovieDriver* const* MovieDriverList() { return g_drivers; }

void MovieDriverListSet(const MovieDriver* const* list) { g_drivers = list ? list : kNoDrivers; }

int MovieDriverOpen(const char* path, MovieInfo* info, const MovieDriver* const* list, OpenMovie* out) {
  out->driver = nullptr;
  out->handle = nullptr;
  if (!path || !list) return 0;
  // The extension is that of the file part: a '.' in a folder name says nothing of the file.
  const char* dot = std::strrchr(PathFilePart(path), '.');
  const char* extension = dot ? dot + 1 : nullptr;
  for (; *list; ++list) {
    const MovieDriver* driver = *list;
    if (!driver->open || !ServesExtension(driver, extension)) continue;
    // A null handle just moves on to the next driver, so several drivers may be handed the same
    // info before one succeeds.
    MovieHandle handle = driver->open(path, info);
    if (handle) {
      out->driver = driver;
      out->handle = handle;
      return 1;
    }
  }
  return 0;
}

void MovieDriverClose(OpenMovie* movie) {
  if (movie->handle && movie->driver && movie->driver->close) movie->driver->close(movie->handle);
  // The driver stays set; the null handle alone makes a second close or a later read do nothing.
  movie->handle = nullptr;
}

int MovieDriverReadFrame(const OpenMovie* movie, const MovieFrameRequest* request) {
  if (!movie->handle || !movie->driver || !movie->driver->read_frame) return 0;
  return movie->driver->read_frame(movie->handle, request) ? 1 : 0;
}
