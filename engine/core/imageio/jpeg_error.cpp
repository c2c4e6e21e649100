#include "engine/core/imageio/jpeg_error.h"

#include <jerror.h>

namespace {

JpegErrorManager* ManagerOf(j_common_ptr object) { return reinterpret_cast<JpegErrorManager*>(object->err); }

// The library's rule for which messages would be shown; nothing is shown, warnings are
// counted. The end of the compressed data is remembered so that a reader can tell a cut file
// from a complete one: the library goes on with grey filler after it.
void EmitMessage(j_common_ptr object, int level) {
  jpeg_error_mgr* err = object->err;
  if (level < 0) {
    if (err->num_warnings == 0 || err->trace_level >= 3) err->output_message(object);
    err->num_warnings++;
    if (err->msg_code == JWRN_JPEG_EOF) ManagerOf(object)->data_ended = 1;
  } else if (err->trace_level >= level) {
    err->output_message(object);
  }
}

void OutputMessage(j_common_ptr) {}

void FormatMessage(j_common_ptr, char* buffer) {
  if (buffer) buffer[0] = '\0';
}

void ResetErrorManager(j_common_ptr object) {
  object->err->num_warnings = 0;
  object->err->msg_code = 0;
}

}  // namespace

jpeg_error_mgr* JpegErrorMgrInit(JpegErrorManager* manager) {
  jpeg_error_mgr* err = &manager->pub;
  err->error_exit = JpegErrorExit;
  err->emit_message = EmitMessage;
  err->output_message = OutputMessage;
  err->format_message = FormatMessage;
  err->reset_error_mgr = ResetErrorManager;
  err->msg_code = 0;
  err->trace_level = 0;
  err->num_warnings = 0;
  err->jpeg_message_table = nullptr;
  err->last_jpeg_message = static_cast<int>(JMSG_LASTMSGCODE) - 1;
  err->addon_message_table = nullptr;
  err->first_addon_message = 0;
  err->last_addon_message = 0;
  manager->data_ended = 0;
  return err;
}

void JpegErrorExit(j_common_ptr object) {
  JpegErrorManager* manager = ManagerOf(object);
  jpeg_destroy(object);
  std::longjmp(manager->jump, 1);
}
