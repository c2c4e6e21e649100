/*
 * Adapts two movie readers to the untyped handle interface of MovieDriver. Each open function
 * returns its reader as a MovieHandle, and the other functions of the same driver cast it back
 * without a check, so a handle may go only to the driver that opened it. MovieDriversInstall
 * passes the list on to the catalogue.
 */
#include "engine/core/video/movie_drivers.h"

#include "engine/core/video/avi_image_driver.h"
#include "engine/core/video/media_driver.h"

namespace {

MovieHandle AviOpen(const char* path, MovieInfo* info) { return AviOpenRead(path, info); }
void AviCloseMovie(MovieHandle movie) { AviClose(static_cast<AviState*>(movie)); }
int AviInfo(MovieHandle movie, MovieInfo* info) { return AviGetInfo(static_cast<AviState*>(movie), info); }
int AviRead(MovieHandle movie, const MovieFrameRequest* request) {
  return AviReadFrame(static_cast<AviState*>(movie), request->picture, request->frame);
}

MovieHandle MediaOpen(const char* path, MovieInfo* info) { return MediaMovieOpen(path, info); }
void MediaClose(MovieHandle movie) { MediaDetClose(static_cast<MediaReader*>(movie)); }
int MediaInfo(MovieHandle movie, MovieInfo* info) { return MediaMovieInfo(static_cast<MediaReader*>(movie), info); }
int MediaRead(MovieHandle movie, const MovieFrameRequest* request) {
  return MediaDetReadFrame(static_cast<MediaReader*>(movie), request->picture, request->frame);
}

// Both drivers name the extension avi, so their order here settles which comes first for it; the
// null ends the list.
const MovieDriver* const kStandard[] = {&kAviImageDriver, &kMediaDriver, nullptr};

}  // namespace

const MovieDriver kAviImageDriver = {"Avi-Image", {"avi"}, AviOpen, AviCloseMovie, AviInfo, AviRead};
const MovieDriver kMediaDriver = {"Media", {"avi", "asf", "wmv", "mpg", "mpeg"}, MediaOpen, MediaClose, MediaInfo,
                                  MediaRead};

const MovieDriver* const* MovieDriversStandard() { return kStandard; }

void MovieDriversInstall() { MovieDriverListSet(kStandard); }
