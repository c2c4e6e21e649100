// The pictures of an effect record that the engine will not find. A record names its pictures,
// masks, movies and sequences as the store's effects do, most often relative to the store's
// folder; the engine looks for each name as given (from the current folder), then in the
// folders of its picture search path, and renders a layer it cannot find as a plain one without
// a word. The tool asks the same before it renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names, as the record gives them, of the layers' pictures, movies and sequences that are
// found neither as given nor through the search path of the engine's key in this process's
// registry (read once per process, as the engine reads it when it starts). Layers that the
// effect does not use are not asked for. None for a record the engine renders as its default
// effect.
std::vector<std::string> RecordPicturesMissing(const std::vector<std::uint8_t>& record);
