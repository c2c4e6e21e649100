// The sequence and AVI export: the format table, the export dialog, the progress dialog and
// the run that renders the frames and writes them.
#include "engine/editor/sequence_export.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/core/foundation/files.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/core/render/stage_chain.h"
#include "engine/core/video/avi_writer.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/preview_source.h"
#include "engine/editor/settings_pages.h"
#include "engine/store/editor_context.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"

namespace {

// ---- templates -----------------------------------------------------------------------------

constexpr int kTarget = 101;
constexpr int kWidth = 103;
constexpr int kHeight = 104;
constexpr int kFrames = 105;
constexpr int kFormat = 106;
constexpr int kRate = 108;
constexpr int kQuality = 109;
constexpr int kBrowse = 110;
// The progress dialog reuses 101 and 105 from the export dialog; ids need to be unique only within
// one dialog.
constexpr int kProgressBar = 101;
constexpr int kProgressText = 105;

const DLGITEMTEMPLATE kExportItems[] = {
    TemplateGroup(102, 6, 4, 208, 30),
    TemplateEdit(kTarget, 12, 16, 172),
    TemplateButton(kBrowse, 188, 15, 20),
    TemplateGroup(107, 6, 38, 208, 104),
    TemplateLabel(191, 12, 51, 60),
    TemplateCombo(kFormat, 76, 49, 132, false),
    TemplateLabel(192, 12, 69, 60),
    TemplateEdit(kFrames, 76, 67, 40),
    TemplateLabel(193, 12, 85, 60),
    TemplateEdit(kQuality, 76, 83, 40),
    TemplateLabel(197, 120, 85, 12),
    TemplateLabel(194, 12, 101, 60),
    TemplateEdit(kRate, 76, 99, 40),
    TemplateLabel(190, 120, 101, 60),
    TemplateLabel(195, 12, 119, 30),
    TemplateEdit(kWidth, 44, 117, 40),
    TemplateLabel(196, 110, 119, 30),
    TemplateEdit(kHeight, 142, 117, 40),
    TemplateButton(IDOK, 6, 148, 50),
    TemplateButton(IDCANCEL, 164, 148, 50),
};
const DLGTEMPLATE kExportTemplate{kModalStyle, 0, std::size(kExportItems), 0, 0, 220, 166, nullptr,
                                  "Export Sequence", 8, "MS Sans Serif", kExportItems};

const DLGITEMTEMPLATE kProgressItems[] = {
    {WS_VISIBLE, 0, 6, 6, 188, 10, kProgressBar, PROGRESS_CLASSA, ""},
    {SS_LEFT | WS_VISIBLE, 0, 6, 20, 188, 40, kProgressText, WC_STATICA, ""},
    TemplateButton(IDCANCEL, 75, 64, 50),
};
const DLGTEMPLATE kProgressTemplate{DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, std::size(kProgressItems),
                                    0, 0, 200, 84, nullptr, "Export", 8, "MS Sans Serif", kProgressItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kExportDialog), &kExportTemplate, DialogTemplateSize(kExportTemplate)},
    {RT_DIALOG, MAKEINTRESOURCEA(kExportProgressDialog), &kProgressTemplate, DialogTemplateSize(kProgressTemplate)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// The window title has id 0, so the end of the table is marked by the null text and not by the id.
const LabelRow kLabels[] = {{"Ok", IDOK},         {"Cancel", IDCANCEL},         {"Width", 195},
                            {"Height", 196},      {"Frames", 192},              {"Filename", 102},
                            {"Export-Format", 191}, {"Quality", 193},           {"Rate", 194},
                            {"Frame/Second", 190}, {"%", 197},                  {"Export Sequence", 0},
                            {nullptr, 0}};
const LabelRow kProgressLabels[] = {{"Abbruch", IDCANCEL}, {nullptr, 0}};
const int kHelp[][2] = {{101, 68}, {103, 72}, {104, 71}, {105, 73}, {106, 69}, {109, 70}};

// ---- process state -------------------------------------------------------------------------

ExportFormatRow g_rows[kExportFormatRows];
// Rows below this count are valid. It is 0 until ExportFormatTableBuild has run, and until then
// ExportFormatRowAt returns null for every index.
int g_row_count = 0;
// Lives as long as the process, so the dialog opens with the previous entries. An empty target
// marks the first use.
ExportRequest g_request;
// The preview length last taken over. A frame count typed by the user stays until the preview's
// own count changes.
std::uint32_t g_seen_preview_frames = 0;
// Set by the progress dialog and polled between frames. It can change only when messages are
// dispatched, which ShowProgress does for each frame.
bool g_cancel = false;
// Reset at the start of a run and not at its end, so the count can still be read afterwards.
int g_written = 0;
HWND g_progress = nullptr;

// The position in this table is the format number kept in the request. RunExportDialog uses
// EXPORT_JPEG as such an index and other code compares with kExportLastImageRow, so reordering or
// adding rows must keep both in agreement.
const ExportFormatRow kImageRows[] = {
    {0, EXPORT_TIFF, 0, "TIFF Image", "tif"},
    {0, EXPORT_JPEG, EXPORT_HAS_QUALITY, "JEPG Image", "jpg"},
    {0, EXPORT_TARGA, 0, "TARGA Image", "tga"},
    {0, EXPORT_SGI, 0, "SGI Image", "sgi"},
    {0, EXPORT_PPM, 0, "P6 Image", "ppm"},
};

// ---- the dialog ----------------------------------------------------------------------------

struct ExportDialogState {
  EditorContext* context;
  ExportRequest* request;
  HWND window;
  // False while WM_INITDIALOG fills the controls. Filling an edit field sends WM_COMMAND at once,
  // and without this guard ReadDialog would overwrite the request with fields that are still
  // empty.
  bool initialised;
  // One more than the table can hold, for the null row that ends the list.
  ComboRow rows[kExportFormatRows + 1];
};
ExportDialogState g_dialog;

int SelectedRow(HWND window) { return static_cast<int>(ComboGetSelectedData(window, kFormat)); }

// Without a valid row both fields are disabled.
void EnableByRow(ExportDialogState* d) {
  const ExportFormatRow* row = ExportFormatRowAt(SelectedRow(d->window));
  const std::uint8_t options = row ? row->options : 0;
  DialogEnableItems(d->context, d->window, (options & EXPORT_HAS_QUALITY) != 0, kQuality, 0);
  DialogEnableItems(d->context, d->window, (options & EXPORT_HAS_RATE) != 0, kRate, 0);
}

// Writes straight into the caller's request, and not just on OK, so entries survive a cancelled
// dialog. The target buffer must hold 1024 bytes.
void ReadDialog(ExportDialogState* d) {
  ExportRequest* r = d->request;
  HWND w = d->window;
  GetDlgItemTextA(w, kTarget, r->target, 1024);
  r->width = DialogGetInt(d->context, w, kWidth);
  r->height = DialogGetInt(d->context, w, kHeight);
  r->frames = DialogGetInt(d->context, w, kFrames);
  r->quality = static_cast<std::uint16_t>(DialogGetInt(d->context, w, kQuality));
  char text[16] = "";
  GetDlgItemTextA(w, kRate, text, sizeof text);
  double rate = 0.0;
  // from_chars ignores the locale and stops at the first character that does not fit: "29.97"
  // gives 29.97 and "25,5" gives 25. Text that does not start with a number, or a rate outside 0
  // to 999, leaves the earlier rate in place.
  if (std::from_chars(text, text + std::strlen(text), rate).ec == std::errc() && rate > 0.0 && rate < 999.0)
    r->rate = rate;
  r->format = static_cast<std::uint16_t>(SelectedRow(w));
}

// The first field that fails its check, or 0.
int FirstBadField(const ExportRequest* r, EditorContext* context, HWND window) {
  // Read again from the dialog because the request holds only 16 bits: 65616 would have become 80
  // there and passed the check.
  const int quality = DialogGetInt(context, window, kQuality);
  if (!r->target[0]) return kTarget;
  if (r->width <= 0) return kWidth;
  if (r->height <= 0) return kHeight;
  if (r->frames <= 0) return kFrames;
  if (quality < 1 || quality > 100) return kQuality;
  return 0;
}

// "...": for a video format the picture chooser, for a picture format the file-or-folder menu;
// a chosen path becomes the target.
void Browse(ExportDialogState* d) {
  // Brings the typed path and the chosen format into the request, which decide where the chooser
  // starts and which one opens.
  ReadDialog(d);
  ExportRequest* r = d->request;
  FileRequest request{"Export-File", r->target, d->window, kBrowse, FILE_REQUEST_PICTURE_SAVE, nullptr};
  const int chosen = r->format > kExportLastImageRow ? SelectGraphicsFile(d->context, &request)
                                                     : PickFileOrFolder(d->context, &request);
  if (chosen && request.result) {
    std::snprintf(r->target, sizeof r->target, "%s", request.result);
    SetDlgItemTextA(d->window, kTarget, r->target);
  }
  // Freed whether or not a path was chosen, and only after its text has been copied into the
  // target.
  ContextStringFree(d->context, request.result);
}

INT_PTR ExportDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ExportDialogState* d = &g_dialog;
  switch (message) {
    case WM_INITDIALOG: {
      d->window = window;
      DialogApplyLabels(d->context, window, kLabels);
      // Rebuilt each time the dialog opens, before the list is filled and the remembered format is
      // selected. The item data is the row index that SelectedRow reads back.
      ExportFormatTableBuild();
      for (int i = 0; i < g_row_count; ++i) d->rows[i] = {g_rows[i].name, static_cast<std::uint32_t>(i), 0};
      d->rows[g_row_count] = {nullptr, 0, 0};
      ComboFill(d->context, window, kFormat, d->rows);
      const ExportRequest* r = d->request;
      SetDlgItemTextA(window, kTarget, r->target);
      DialogSetInt(d->context, window, kWidth, r->width);
      DialogSetInt(d->context, window, kHeight, r->height);
      DialogSetInt(d->context, window, kFrames, r->frames);
      DialogSetInt(d->context, window, kQuality, r->quality);
      char rate[32];
      // The next ReadDialog takes the rate from this text, so it is then held to two decimals.
      std::snprintf(rate, sizeof rate, "%.2f", r->rate);
      SetDlgItemTextA(window, kRate, rate);
      ComboSelectByData(d->context, window, kFormat, r->format);
      DialogSetIconButton(d->context, window, kBrowse, 24);
      // Has to follow the selection, since it looks at the selected row.
      EnableByRow(d);
      DialogInitIcon(d->context, window);
      d->initialised = true;
      return 1;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      if (id == IDCANCEL) {
        // The result 0 means cancelled and 1 accepted; RunExportDialog goes on only with 1.
        CloseDialog(window, 0);
      } else if (id == IDOK) {
        ReadDialog(d);
        // The dialog stays open on a bad entry, with the focus on the field to correct.
        if (const int bad = FirstBadField(d->request, d->context, window)) {
          SetFocus(GetDlgItem(window, bad));
          MessageBeep(0);
        } else {
          CloseDialog(window, 1);
        }
      } else if (id == kBrowse && d->initialised) {
        Browse(d);
      } else if (d->initialised) {
        // Handles the remaining notifications alike: the request follows the controls, and a newly
        // selected format switches its fields on or off.
        ReadDialog(d);
        EnableByRow(d);
      }
      return 1;
    }
    case WM_CLOSE:
      CloseDialog(window, 0);
      return 1;
    case WM_HELP:
      return PageShowHelp(d->context, window, lparam, kHelp, std::size(kHelp));
    default:
      return 0;
  }
}

// ---- the progress dialog -------------------------------------------------------------------

INT_PTR ProgressDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      DialogApplyLabels(nullptr, window, kProgressLabels);
      // The range matches ShowProgress, whose result stays below 100 and is cut to a whole number,
      // so 99 is the highest.
      SendDlgItemMessageA(window, kProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 99));
      SendDlgItemMessageA(window, kProgressBar, PBM_SETSTEP, 1, 0);
      return 1;
    case WM_COMMAND:
      // Sets the flag and leaves the window open. ExportSequence destroys it after the loop, so
      // the handle stays valid throughout the run.
      if (LOWORD(wparam) == IDCANCEL) g_cancel = true;
      return 1;
    case WM_CLOSE:
      g_cancel = true;
      return 1;
    case WM_ENDSESSION:
      // The program is asked to end: the run stops after its complete files, as if cancelled.
      if (wparam) g_cancel = true;
      return 0;
    default:
      return 0;
  }
}

// Shows a frame's progress and lets the progress dialog's pending messages run.
void ShowProgress(HWND owner, int index, int frames, const std::string& text) {
  // The half places the bar in the middle of the current frame: of 10 frames the first shows 5 and
  // the last 95. The frame count must not be zero.
  const int position = static_cast<int>(100.0 * (index + 0.5) / frames);
  SendDlgItemMessageA(g_progress, kProgressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  SetDlgItemTextA(g_progress, kProgressText, text.c_str());
  // Paints at once, because the normal message loop is not running during the export.
  UpdateWindow(g_progress);
  UpdateWindow(owner);
  MSG msg{};
  // Only the progress dialog hears the user while the run goes on.
  while (g_progress && PeekMessageA(&msg, g_progress, 0, 0, PM_REMOVE)) {
    // Handles the dialog's keys as well; Escape arrives as IDCANCEL and so cancels the run.
    if (!IsDialogMessageA(g_progress, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// ---- the run -------------------------------------------------------------------------------

int WritePicture(const ExportFormatRow* row, const ExportRequest* r, const Picture* picture, const char* name) {
  switch (row->kind) {
    case EXPORT_TIFF:
      return TiffWrite(picture, name);
    case EXPORT_JPEG: {
      // The 1 to 100 that FirstBadField lets through fits the signed byte.
      const JpegWriteOptions options{0, 0, static_cast<std::int8_t>(r->quality), -1, 0, 0};
      return JpegWrite(&options, picture, name);
    }
    case EXPORT_TARGA:
      return TgaWrite(picture, name);
    case EXPORT_SGI:
      return SgiWrite(picture, name);
    case EXPORT_PPM:
      return PpmWrite(picture, name);
    // A video row has no picture writer and counts as a failed write.
    default:
      return 0;
  }
}

// What one run holds, released in every case.
struct ExportRun {
  StageChain* chain = nullptr;
  // Set after a successful init, so that a chain whose init failed is freed without being released
  // first.
  bool chain_ready = false;
  // Not closed by the destructor: once the file is created, every way through ExportSequence
  // reaches AviClose.
  AviState* avi = nullptr;
  ~ExportRun() {
    if (chain_ready) StageChainRelease(chain);
    if (chain) StageChainFree(chain);
  }
};

}  // namespace

int ExportFormatTableBuild() {
  // Starting from zero lets the table be built repeatedly without doubling its rows.
  g_row_count = 0;
  for (const ExportFormatRow& row : kImageRows) g_rows[g_row_count++] = row;
  AviCompressorInfo info{};
  // The codec index and the row count advance separately, since codecs without a description are
  // passed over. The loop ends when the table is full or AviCompressorChoose returns 0.
  for (int index = 0; g_row_count < kExportFormatRows && AviCompressorChoose(&info, 0, 0, index); ++index) {
    if (!info.description[0]) continue;
    ExportFormatRow& row = g_rows[g_row_count++];
    row = ExportFormatRow{};
    row.codec = info.handler;
    row.kind = EXPORT_VIDEO;
    // A codec reporting 65535 gets no quality option, so its quality field stays disabled.
    row.options = EXPORT_HAS_RATE | (info.quality != 65535 ? EXPORT_HAS_QUALITY : 0);
    // The row was zeroed and at most one byte less than its size is copied, so the name stays
    // terminated; a longer description is cut.
    std::memcpy(row.name, info.description, strnlen(info.description, sizeof row.name - 1));
    std::memcpy(row.extension, "avi", 4);
  }
  return g_row_count;
}

int ExportFormatCount() { return g_row_count; }

const ExportFormatRow* ExportFormatRowAt(int index) {
  return index >= 0 && index < g_row_count ? &g_rows[index] : nullptr;
}

// Picture rows have codec 0, so in a built table a codec of 0 finds the first row. An unknown
// codec gives the index after the pictures, which is the first video row if there is one;
// otherwise ExportFormatRowAt returns null for it.
int ExportFormatIndexOfCodec(std::uint32_t codec) {
  for (int i = 0; i < g_row_count; ++i)
    if (g_rows[i].codec == codec) return i;
  return kExportLastImageRow + 1;
}

ExportRequest* ExportRequestOfProcess() { return &g_request; }

HWND ExportProgressWindow() { return g_progress; }

int ExportFramesWritten() { return g_written; }

int ExportSizeFits(std::int32_t width, std::int32_t height) {
  // Checked before the multiplication, so that negative sides never reach the unsigned conversion.
  if (width < 1 || height < 1 || width > kPictureMaxSide || height > kPictureMaxSide) return 0;
  // Three pictures of four planes, as the run and its stages hold them.
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 * 3;
  return bytes <= EngineGraphicsBudget() ? 1 : 0;
}

namespace {

// The target without the extension of its file-name part.
std::string TargetStem(const char* target) {
  std::string out = target;
  const std::size_t slash = out.find_last_of("\\/:");
  const std::size_t dot = out.rfind('.');
  // A dot before the last separator belongs to a folder: "c:\my.dir\out" stays whole, while
  // "c:\tmp\out.tif" loses its ".tif".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
  return out;
}

}  // namespace

// Replaces the last marker as text instead of using the name as a format string, so percent signs
// elsewhere in the path do no harm. Number 7 turns "out_%03d.jpg" into "out_007.jpg" and 1000
// gives "out_1000.jpg".
std::string ExportFrameName(const std::string& output, int number) {
  const std::size_t marker = output.rfind("_%03d");
  if (marker == std::string::npos) return output;
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%03d", number);
  return output.substr(0, marker) + digits + output.substr(marker + 5);
}

// The row and the format must belong together. The target "c:\tmp\out.tif" becomes
// "c:\tmp\out_%03d.jpg" for JPEG and "c:\tmp\out.avi" for a video row. A result longer than the
// buffer is cut.
void ExportOutputName(const char* target, int row, const ExportFormatRow* format, char* name, std::size_t size) {
  std::string out = TargetStem(target);
  if (row <= kExportLastImageRow) out += "_%03d";
  out += '.';
  out += format->extension;
  std::snprintf(name, size, "%s", out.c_str());
}

// Expects the name made by ExportOutputName in the request's target and may overwrite it with the
// name of the file that failed. The row must match the request's format.
int ExportSequence(EditorContext* context, ExportRequest* request, const ExportFormatRow* row, HWND owner,
                   const FxSettings* settings) {
  g_cancel = false;
  g_written = 0;
  const std::int32_t width = request->width;
  const std::int32_t height = request->height;
  // Checked before anything is allocated; a positive frame count also keeps ShowProgress from
  // dividing by zero.
  if (!ExportSizeFits(width, height) || request->frames <= 0) return EXPORT_FAILED;
  ExportRun run;
  run.chain = StageChainCreate();
  if (!run.chain) return EXPORT_FAILED;
  StageChainSelect(run.chain, settings);
  if (StageChainInit(run.chain, settings, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
    return EXPORT_FAILED;
  run.chain_ready = true;
  StageChainUpdate(run.chain, settings);
  // Comes from the chain's pool and has no release of its own here, so it may not be used after
  // the run is gone.
  Picture* output = PictureNew(run.chain->pool, width, height, PLANES_COLOUR);
  if (!output) return EXPORT_FAILED;
  const std::string name = request->target;
  const bool video = row->kind == EXPORT_VIDEO;
  if (video) {
    AviWriterParams params{};
    params.width = width;
    params.height = height;
    params.bytes_per_pixel = 3;
    // Scales percent to the full 16-bit range: 80 becomes 52428 and 100 becomes 65535.
    params.quality = static_cast<std::uint16_t>(request->quality * 65535u / 100u);
    params.frames_per_second = static_cast<float>(request->rate);
    params.handler = row->codec;
    run.avi = AviWriterCreate(name.c_str(), &params);
    if (!run.avi) {
      ShowError(context, owner, "Cannot create avi-file \"%s\":\nWidth %d Height %d, %s", name.c_str(), width, height,
                row->name);
      return EXPORT_FAILED;
    }
  }
  // Without an owner no progress dialog appears, and so no messages are handled between frames.
  if (owner) {
    g_progress = PageCreate(&kProgressTemplate, owner, ProgressDialogProc);
  }
  const PreviewVideoSource source = PreviewVideoSourceGet();
  RenderRequest render{};
  render.context = source.user;
  render.input = source.pull;
  render.output = output;
  render.settings = settings;
  // Holds the index of the last frame, not the number of frames: 50 frames give 49, a single frame
  // gives 0.
  render.frame_count = request->frames > 1 ? static_cast<std::uint32_t>(request->frames - 1) : 0;
  bool failed = false;
  std::string failing;
  for (int i = 0; i < request->frames; ++i) {
    // Numbered by files written, not by the frame index, so the names have no gaps when frames are
    // left out.
    const std::string file = video ? name : ExportFrameName(name, g_written);
    char info[160];
    if (video)
      std::snprintf(info, sizeof info, "\n\nFormat:\t%dx%d : %.2f fps\nFrame:\t%d -> %d", width, height, request->rate,
                    i + 1, request->frames);
    else
      std::snprintf(info, sizeof info, "\n\nFormat:\t%dx%d\nFrame:\t%d -> %d", width, height, i + 1, request->frames);
    if (g_cancel) break;
    if (g_progress) {
      ShowProgress(owner, i, request->frames, file + info);
      // ShowProgress may just have dispatched the cancel button, so the flag is tested again
      // before the costly render.
      if (g_cancel) break;
    }
    render.frame_index = static_cast<std::uint32_t>(i);
    // Frames that will not be written are rendered too; leaving them out saves files but no
    // rendering. A nonzero result is a failure.
    if (StageChainRender(run.chain, &render, RENDER_CALLER | RENDER_CACHE_VIDEO)) {
      failed = true;
      failing = file;
      break;
    }
    // The skip counts from frame 0, not from the first frame: with a first frame of 10 and a skip
    // of 2, frames 12, 15, 18 and so on are written.
    if (i < request->first_frame || (request->frame_skip && i % (request->frame_skip + 1))) continue;
    const int written = video ? AviWriteFrame(run.avi, output) : WritePicture(row, request, output, file.c_str());
    if (!written) {
      failed = true;
      failing = file;
      break;
    }
    // Raised after a successful write, so the count covers complete frames only.
    ++g_written;
  }
  int result = g_cancel ? EXPORT_CANCELLED : EXPORT_DONE;
  if (video) {
    // Closed after a cancel or a failed frame as well. A close that fails turns the result into a
    // failure, even for a cancelled run.
    if (!AviClose(run.avi)) failed = true;
    if (failed) result = EXPORT_FAILED;
  } else if (failed) {
    ShowError(context, owner, "Cannot create image-file\n\n \"%s\"", failing.c_str());
  }
  // Lets the caller see which file failed. If only the close failed there is no such name and the
  // target stays as it was.
  if (failed && !failing.empty()) std::snprintf(request->target, sizeof request->target, "%s", failing.c_str());
  if (g_progress) {
    DestroyWindow(g_progress);
    // Cleared with the window, so that ExportProgressWindow never returns a destroyed handle.
    g_progress = nullptr;
  }
  return result;
}

INT_PTR RunExportRequestDialog(EditorContext* context, HWND owner, ExportRequest* request) {
  // Clears the initialised flag of the previous dialog. The state is shared, so a second export
  // dialog must not open while one is running.
  g_dialog = ExportDialogState{};
  g_dialog.context = context;
  g_dialog.request = request;
  return RunDialog(kExportDialog, owner, ExportDialogProc);
}

int RunExportDialog(EditorContext* context, HWND owner) {
  ExportRequest* r = &g_request;
  const int rate = context->preview_rate;
  if (!r->target[0]) {
    // Without either folder the target becomes "c:\out".
    const char* folder = FileExists("c:\\tmp") ? "c:\\tmp" : FileExists("c:\\temp") ? "c:\\temp" : "c:";
    std::snprintf(r->target, sizeof r->target, "%s\\out", folder);
    r->width = 720;
    // A preview rate up to 25 gives 720 x 576, a higher one 720 x 480. The frame count set below
    // equals the rate, which makes one second.
    r->height = rate <= 25 ? 576 : 480;
    r->frames = rate;
    r->quality = 80;
    r->format = EXPORT_JPEG;
    r->rate = rate;
  }
  // On the first use as well, a preview count other than 0 replaces the default of one second.
  if (context->preview_frames != g_seen_preview_frames) {
    g_seen_preview_frames = context->preview_frames;
    r->frames = static_cast<std::int32_t>(context->preview_frames);
  }
  if (RunExportRequestDialog(context, owner, r) != 1) return 0;
  // Looked up after the dialog, which rebuilt the table. The pointer leads into that table and is
  // good until the next build.
  const ExportFormatRow* row = ExportFormatRowAt(r->format);
  if (!row) return 0;
  char output[1024];
  ExportOutputName(r->target, r->format, row, output, sizeof output);
  // The remembered target keeps the name without its extension.
  const std::string remembered = TargetStem(r->target);
  // Holds the output name for the run only. If it stayed, the next export would drop just the
  // extension and make "out_%03d_%03d.jpg".
  std::snprintf(r->target, sizeof r->target, "%s", output);
  const int result = ExportSequence(context, r, row, owner, context->current);
  if (result == EXPORT_FAILED) ShowError(context, owner, "Error in Export");
  // Restored after a failure too, which also replaces the failing file name that ExportSequence
  // may have left there.
  std::snprintf(r->target, sizeof r->target, "%s", remembered.c_str());
  return result == EXPORT_DONE ? 1 : 0;
}
