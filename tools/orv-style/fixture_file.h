// The production a test host answers, read from a text file: one statement a line, words
// separated by blanks, '#' to the end of the line a comment.
//
//   song NAME SECONDS BPM [tag N]         a song with a beat grid and a swelling loudness; songs
//                                         play one after the other
//   loudness T V [T V ...]                the last song's loudness at times of the song (seconds)
//   video NAME SECONDS SHOTS [sync] [tag N]  a video cut into equal shots; sync: its own sound.
//                                         Any length above 0: hosts hand over clips shorter
//                                         than a second
//   highlight START END                   a highlight of the last video
//   picture PATH [tag N]                  a still picture
//   flags N | seed N | duration SECONDS | shuffle LEVEL   the user's preferences
//
// Names and paths are single words. SHOTS and N are whole numbers; seconds, tempos, levels and
// loudness may be fractional (0.6, 1e-1). Numbers are read the same in every locale. A problem
// names the statement's field that is wrong and the range it takes.
#pragma once

#include <string>

#include "style/testing/host_fixture.h"

// False, with *problem ("line N: what"), when the text is not such a production or states
// values out of range.
bool ReadFixtureText(const std::string& text, testhost::Fixture* fixture, std::string* problem);
