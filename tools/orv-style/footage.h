// Which videos of a production give footage. The style lays its material out as a virtual
// video: it leaves out 0.1 s on either side of every cut between a video's shots and drops
// what is left of a shot when that lasts 0.11 s or less, so a video of short shots gives
// nothing, and a production of such videos without a picture cannot be made.
#pragma once

#include <string>
#include <vector>

#include "style/testing/host_fixture.h"

// How a shot keeps its footage, in words, for a user whose video gives none.
inline constexpr char kFootageRule[] =
    "0.1 s is left out on either side of every cut between shots, and what is left of a shot must last more than "
    "0.11 s";

struct VideoFootage {
  std::string name;
  int shots = 0;
  // Seconds.
  float longestShot = 0.0f;
  bool givesFootage = false;
};

// The production's videos in source order, each with whether the style's virtual video keeps
// any of it.
std::vector<VideoFootage> FootageOfVideos(const testhost::Fixture& production);
