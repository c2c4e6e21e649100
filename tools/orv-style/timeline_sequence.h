// Timelines one after the other in one timeline, as a host lays a production between its
// title and its credits. Works on the timelines' XTL text (platform/des/xtl_format.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One timeline of the sequence.
struct SequencePart {
  std::string_view xtl;
  // Whether this part's groups give the output groups their settings (media type, frame rate,
  // properties); the first such part that has a group of a kind gives it, else the first part
  // that has one.
  bool leads = false;
};

// The parts one after the other: each starts where the pictures of the one before it end (the
// latest stop of a clip in its video groups; for a part without pictures, in any group), so
// that a video's own sound, laid a moment wider than its picture, or an effect that runs on
// past the last clip, reaches into the next part rather than leaving a moment without
// pictures between them.
// Every group of the output holds, for each part that has a group of its kind, one composition
// with that group's layers, effects and transitions, in part order. The output's top element
// takes the leading part's attributes. The text is read back and checked with the validator
// before it is given: false, with *problem saying why, for a part that is not readable XTL,
// parts longer together than a timeline can hold, or an output the validator refuses.
bool SequenceTimelines(const std::vector<SequencePart>& parts, std::string* out, std::string* problem);
