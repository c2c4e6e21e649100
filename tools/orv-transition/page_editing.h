// An effect edited in the transition's property page, as a host shows an object's pages: a
// transition object made through the registry of the process, its page (the one the object
// names) in the window layer's property frame, and the edited record read back from the
// object after OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The object starts from start as its parameters (empty: as a host starts a new object, whose
// InitNew takes the store's first effect). With snapshot not empty the frame is first written
// there as a PNG picture. With a real display a person edits until the frame is closed;
// without one the frame is closed with OK at once, which is only asked for with a snapshot
// (nobody would have seen the page). The thread must have entered the
// component layer. The edited record into *edited after OK; false with the reason otherwise,
// Cancel included.
bool EditInPropertyPage(const std::vector<std::uint8_t>& start, const std::string& snapshot,
                        std::vector<std::uint8_t>* edited, std::string* error);
