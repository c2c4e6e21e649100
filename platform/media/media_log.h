// FFmpeg's libraries write their diagnostics to the standard error stream; the media layer
// reports failures through its results instead, so it silences them once per process.
#pragma once

namespace winplat {

void MediaLogQuiet();

}  // namespace winplat
