#include "tools/orv-style/footage.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "style/construction/host_refs.h"
#include "style/construction/video_virtual_src.h"
#include "tools/orv-style/tool_host.h"

std::vector<VideoFootage> FootageOfVideos(const testhost::Fixture& production) {
  // The virtual video is the style's own, built once over the material without pictures; the
  // slices, which only give the shots their features, are left out.
  testhost::Fixture videos = production;
  std::vector<VideoFootage> footage(videos.sources.size());
  for (std::size_t i = 0; i < videos.sources.size(); ++i) {
    testhost::VisualSource& source = videos.sources[i];
    source.slicesPerSecond = 0.0f;
    footage[i].name = source.name;
    footage[i].shots = static_cast<int>(source.shotBounds.size()) + 1;
    float start = source.spanStart;
    for (float bound : source.shotBounds) {
      footage[i].longestShot = std::max(footage[i].longestShot, bound - start);
      start = bound;
    }
    footage[i].longestShot = std::max(footage[i].longestShot, source.spanEnd - start);
  }
  const std::unique_ptr<testhost::TestHost> host = NewToolHost(std::move(videos));
  constr::VideoVirtualSrc virtual_video;
  constr::VideoVirtualSrc::BuildArgs args;
  args.video = VideoDataRef(host->VideoHandle());
  // Longer than any piece: splitting a piece leaves all of it.
  args.splitLength = std::numeric_limits<float>::infinity();
  try {
    virtual_video.Build(args);
    for (const constr::VideoShots& shot : virtual_video.Shots())
      if (shot.sourceIndex >= 0 && static_cast<std::size_t>(shot.sourceIndex) < footage.size())
        footage[static_cast<std::size_t>(shot.sourceIndex)].givesFootage = true;
  } catch (const std::runtime_error&) {
    // No shot at all: no video gives footage.
  }
  std::vector<VideoFootage> of_videos;
  for (std::size_t i = 0; i < footage.size(); ++i)
    if (production.sources[i].video) of_videos.push_back(footage[i]);
  return of_videos;
}
