// The engine's error manager for the JPEG library and for the GIF, PPM and Targa input
// modules that run inside a compression object. It has no message texts: every error ends
// the read or write that armed it, and warnings are only counted.
//
// Each read or write owns its manager (on its own stack), so the jump target is per call and
// several reads may run on different threads. The caller arms the jump target in a function
// whose locals have trivial destructors only, since the library's error exit jumps over every
// frame between the failing call and that point:
//
//   JpegErrorManager errors;
//   object.err = JpegErrorMgrInit(&errors);
//   if (setjmp(errors.jump)) return 0;   // the object is already destroyed here
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;  // the library's part; must stay first
  std::jmp_buf jump;   // where JpegErrorExit returns to, with the value 1
  int data_ended;      // set when the library reached the end of its data before the image
};

// Fills the manager (no texts, trace level 0, no warnings yet) and returns the library's
// view of it for the object's err field. The jump target is left for the caller to arm.
jpeg_error_mgr* JpegErrorMgrInit(JpegErrorManager* manager);

// The error exit: destroys the library object and jumps to the manager's target with 1.
// Destroying an object twice is harmless, so the caller may destroy it again on its way out.
[[noreturn]] void JpegErrorExit(j_common_ptr object);
