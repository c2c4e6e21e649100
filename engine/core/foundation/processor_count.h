// The number of processors of the machine.
#pragma once

// Asked from the system once and remembered; at least 1.
int ProcessorCount();
