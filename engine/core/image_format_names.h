// The file extensions of the picture and movie formats the engine knows, and the tests that
// classify a file name by them. The extension is the text after the last '.' of the name's
// file part; a file name without any '.' counts as the first format (JPEG), whose reader
// recognises such files by their content.
#pragma once

// 1 when the name's extension belongs to a known format, else 0; an empty name gives 0.
int ImageFormatKnown(const char* name);
// The same test, used to pick the members of a directory listing.
int ImageFormatListed(const char* name);
// 1 for a still-picture format, 0 for the movie format (and for an empty name), -1 when no
// format has the extension.
int ImageFormatClass(const char* name);
