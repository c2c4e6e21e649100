// A recorder of GDI calls for tests: while it runs, every drawing call and every change of
// drawing state adds one line of text, the call's name and its arguments as the caller gave
// them (logical coordinates, colours as #rrggbb, objects by what they are), so a test can
// assert what a control drew without probing pixels.
#pragma once

#include <string>
#include <vector>

// Starts recording with an empty record.
void GdiTraceStart();
// The lines recorded since the start or the last take; recording goes on.
std::vector<std::string> GdiTraceTake();
// Stops recording and answers the lines not yet taken.
std::vector<std::string> GdiTraceStop();
