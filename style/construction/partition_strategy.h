// Lays the media cuts on the virtual video for the media selection: the placement engine
// with the features the media selection asks for at every cut.
#pragma once

#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/host_refs.h"
#include "style/construction/video_virtual_src.h"

namespace constr {

class MediaSelector;

class PartitionStrategy4 {
 public:
  PartitionStrategy4() = default;
  virtual ~PartitionStrategy4() = default;

  // Clears the picture flags and numbers both lists in order, then moves every media cut to
  // the stretch of virtual video chosen for it; continuation[i] tells whether cut i + 1
  // starts exactly where cut i ends.
  virtual void Partition(MediaSelector& selector, const VideoDataRef& video, const MusicDataRef& music,
                         const VideoVirtualSrc& source, std::vector<CutRecord>* cut_points,
                         std::vector<CutRecord>* media_cuts, std::vector<bool>* continuation);
};

}  // namespace constr
