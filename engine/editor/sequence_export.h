// Exporting the current effect: rendered frame by frame at a chosen size into numbered picture
// files (TIFF, JPEG, Targa, SGI, PPM) or into one AVI file through an installed video
// compressor. The "Export Sequence" dialog collects target, size, frames, rate, quality and
// format; a modeless progress dialog shows each frame and can cancel the run.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/settings/fx_settings.h"
#include "platform/ui/messages.h"

struct EditorContext;

constexpr int kExportDialog = 10;
constexpr int kExportProgressDialog = 11;

// Format kinds.
constexpr std::uint8_t EXPORT_TIFF = 0;
constexpr std::uint8_t EXPORT_JPEG = 1;
constexpr std::uint8_t EXPORT_TARGA = 2;
constexpr std::uint8_t EXPORT_SGI = 3;
constexpr std::uint8_t EXPORT_PPM = 4;
constexpr std::uint8_t EXPORT_VIDEO = 5;
// Row options.
constexpr std::uint8_t EXPORT_HAS_QUALITY = 1;
constexpr std::uint8_t EXPORT_HAS_RATE = 2;

constexpr int kExportFormatRows = 32;
// Rows up to this index are picture formats.
constexpr int kExportLastImageRow = 4;

struct ExportFormatRow {
  std::uint32_t codec;  // four-character code; 0 for the picture formats
  std::uint8_t kind;    // EXPORT_*
  std::uint8_t options; // EXPORT_HAS_*
  char name[32];
  char extension[4];
};

struct ExportRequest {
  char target[1024];
  std::int32_t width;
  std::int32_t height;
  std::int32_t frames;
  double rate;  // frames per second
  std::uint16_t format;  // row of the format table
  std::uint16_t quality; // 1..100
  std::uint16_t frame_skip;
  std::uint16_t first_frame;
};

// Results of ExportSequence.
constexpr int EXPORT_FAILED = -1;
constexpr int EXPORT_CANCELLED = 0;
constexpr int EXPORT_DONE = 1;

// Rebuilds the format table: the five picture formats, then one row per installed video
// compressor that has a name, while rows are free. The number of rows.
int ExportFormatTableBuild();
int ExportFormatCount();
// The row of an index, or null.
const ExportFormatRow* ExportFormatRowAt(int index);
// The first row with the codec, else 5 (the first compressor's row).
int ExportFormatIndexOfCodec(std::uint32_t codec);

// The process's request, kept from one export to the next.
ExportRequest* ExportRequestOfProcess();

// Fills the defaults, runs the dialog and, on Ok, the export: 1 when an export ran to its end.
int RunExportDialog(EditorContext* context, HWND owner);
// The dialog on a caller's request, without the defaults: 1 Ok, 0 Cancel.
INT_PTR RunExportRequestDialog(EditorContext* context, HWND owner, ExportRequest* request);
// The output name of a target for a row: the target's extension replaced by the row's, with the
// frame-number marker "_%03d" before it for a picture format. The name is at most size - 1
// characters (cut).
void ExportOutputName(const char* target, int row, const ExportFormatRow* format, char* name, std::size_t size);
// The file of a frame: the last frame marker of an output name replaced by the number (the
// name itself when it has none, as a video file's).
std::string ExportFrameName(const std::string& output, int number);

// Renders the settings at the request's size and writes the frames under the output name in
// request->target. With an owner a progress dialog shows the run and can cancel it.
// EXPORT_DONE, EXPORT_CANCELLED or EXPORT_FAILED (nothing could start, or a video file
// failed); a picture file that cannot be written is reported in a message box and ends the
// run. After a failure the failing name is in request->target.
int ExportSequence(EditorContext* context, ExportRequest* request, const ExportFormatRow* row, HWND owner,
                   const FxSettings* settings);
// The progress dialog while a run shows it, else null.
HWND ExportProgressWindow();
// The number of frames written by the last run.
int ExportFramesWritten();
// 1 when a frame of this size fits the engine's side limit and memory budget.
int ExportSizeFits(std::int32_t width, std::int32_t height);
