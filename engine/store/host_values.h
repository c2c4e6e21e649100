// The engine's path settings, read from the machine-wide key once per process: the picture
// search path (handed to the file catalogue), the help file and the manual file.
#pragma once

// Reads the path settings on its first call in the process; later calls do nothing.
void HostValuesRead();
// The help and manual files found; empty until HostValuesRead, and when none was found.
const char* HostHelpFile();
const char* HostManualFile();
