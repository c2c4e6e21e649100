// The library's process entry point, run from its ELF constructor and destructor. This file
// is linked after everything else of the library, so that the attach runs after every static
// initialiser of the library and the detach before every static finaliser.
#include "engine/interface/engine_library.h"

WINPLAT_MODULE_ENTRY(DllMain)
