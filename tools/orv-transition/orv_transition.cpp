// orv-transition: a host of the transition module. It registers the module and names the
// engine library in a registry of its own, creates the transition by its class, sites it in a
// transform factory, sets it up with memory surfaces of one format and renders the effect,
// chosen by its store path or given as a record, between two inputs at a number of frames,
// into numbered pictures and, when asked, one AVI file, reporting frames per second. With
// --direct the same frames are rendered through the engine library's exports instead. With
// --edit it opens the transition's property page instead, on a real display (or headless with
// --snapshot), and saves the edited effect as a record file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_convert.h"
#include "platform/com/runtime.h"
#include "platform/media/video_compressors.h"
#include "tools/orv-render/frame_output.h"
#include "tools/orv-render/input_source.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-render/store_effect_path.h"
#include "tools/orv-transition/page_editing.h"
#include "tools/orv-transition/record_pictures.h"
#include "tools/orv-transition/renderers.h"
#include "transition/host_effect_interfaces.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: orv-transition (--fx-name PATH --store DIR | --record FILE) [options]\n"
    "       orv-transition --edit FILE [--record FILE] [--store DIR] [--a FILE] [--b FILE] [--snapshot PNG]\n"
    "                      [--out DIR]\n"
    "  --fx-name PATH   the effect by its path in the store, set as a timeline sets \"FxName\"\n"
    "  --store DIR      the effect store folder; with --edit, the folder whose settings.dat the page shows\n"
    "  --record FILE    the effect as a record file (the engine's effect record, at most 4096 bytes); its\n"
    "                   pictures are looked for as named, from the current folder, then in --store DIR\n"
    "options:\n"
    "  --a FILE, --b FILE  inputs A and B from picture or movie files (default drawn pictures);\n"
    "                      a movie shows one frame a frame, holding its last one\n"
    "  --frames N          frames from progress 0 to 1 (default 25)\n"
    "  --format NAME       the surfaces' format: pmargb32, rgb32, rgb24, argb32, rgb565 (default pmargb32)\n"
    "  --size WxH          the frames' size (default input A's file size, else 720x576)\n"
    "  --out DIR           frames go to DIR/frame_NNNN.png (default out/transition)\n"
    "  --avi FILE          every frame also goes into this AVI file, in order\n"
    "  --fps RATE          the AVI file's frame rate (default 25)\n"
    "  --codec CODE        the AVI file's compressor (default MJPG)\n"
    "  --direct            render through the engine library's exports, without the transition\n"
    "  --processors N      workers of the transform factory's task manager (default one per processor)\n"
    "  --engine PATH, --module PATH  the engine library and the transition module\n"
    "  --edit FILE         edit the effect (--record's, else the store's first) in the transition's\n"
    "                      property page, its previews showing inputs A and B, and save it to FILE after OK\n"
    "  --snapshot PNG      the page's frame as a picture; without a display the page is then closed with OK\n"
    "The registry is a file of the tool's own, OUT/orv-transition.reg.\n";

struct Options {
  std::string engine = ORV_ENGINE_DEFAULT;
  std::string module = ORV_MODULE_DEFAULT;
  std::string fx_name;
  std::string store;
  std::string record;
  std::string input_a;
  std::string input_b;
  int frames = 25;
  DXSAMPLEFORMATENUM format = DXPF_PMARGB32;
  int width = 0;
  int height = 0;
  std::string out = "out/transition";
  std::string avi;
  double frames_per_second = 25;
  std::uint32_t codec = winplat::MakeFourCC('M', 'J', 'P', 'G');
  bool direct = false;
  ULONG processors = 0;
  std::string edit;
  std::string snapshot;
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "orv-transition: %s\n", message.c_str());
  return false;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--direct") {
      o->direct = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--fx-name") {
      o->fx_name = value;
    } else if (arg == "--store") {
      o->store = value;
    } else if (arg == "--record") {
      o->record = value;
    } else if (arg == "--a") {
      o->input_a = value;
    } else if (arg == "--b") {
      o->input_b = value;
    } else if (arg == "--frames") {
      o->frames = std::atoi(value.c_str());
      if (o->frames < 1 || o->frames > 100000) return Fail("the frames are 1 to 100000");
    } else if (arg == "--format") {
      if (!SurfaceFormatNamed(value, &o->format)) return Fail("no surface format " + value);
    } else if (arg == "--size") {
      if (!ParseFrameSize(value, &o->width, &o->height)) return Fail("bad size " + value);
    } else if (arg == "--out") {
      o->out = value;
    } else if (arg == "--avi") {
      o->avi = value;
    } else if (arg == "--fps") {
      if (!ParseFrameRate(value, &o->frames_per_second)) return Fail("bad frame rate " + value);
    } else if (arg == "--codec") {
      if (!ParseCompressorCode(value, &o->codec)) return Fail("bad compressor code " + value);
    } else if (arg == "--processors") {
      o->processors = static_cast<ULONG>(std::atoi(value.c_str()));
      if (o->processors < 1 || o->processors > 64) return Fail("the processors are 1 to 64");
    } else if (arg == "--engine") {
      o->engine = value;
    } else if (arg == "--module") {
      o->module = value;
    } else if (arg == "--edit") {
      o->edit = value;
    } else if (arg == "--snapshot") {
      o->snapshot = value;
    } else {
      return false;
    }
  }
  if (!o->snapshot.empty() && o->edit.empty()) return Fail("--snapshot goes with --edit");
  if (!o->edit.empty()) return o->fx_name.empty() ? true : Fail("--edit takes the effect as a --record");
  if (o->fx_name.empty() == o->record.empty()) return Fail("name the effect with --fx-name or --record");
  if (!o->fx_name.empty() && o->store.empty()) return Fail("--fx-name needs the store folder (--store)");
  return true;
}

std::unique_ptr<InputSource> OpenInput(const std::string& path, InputSource::Draw draw) {
  std::string error;
  std::unique_ptr<InputSource> input = InputSource::Open(path, draw, &error);
  if (!input) Fail(error);
  return input;
}

// One record from a regular file of at most kParamRecordMax bytes. Anything else is refused
// before it is read: a pipe would wait for a writer, a device such as /dev/zero never ends.
bool ReadRecord(const std::string& path, std::vector<std::uint8_t>* record) {
  // Opened without waiting, so that a pipe is found out by its kind rather than blocking.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(path + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(path + ": not a record file (a record is a regular file)");
  }
  // One byte more than a record may have tells a longer file.
  record->resize(kParamRecordMax + 1);
  std::size_t size = 0;
  bool ok = true;
  while (size < record->size()) {
    const ssize_t n = read(fd, record->data() + size, record->size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    size += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) return Fail(path + ": cannot be read");
  if (size > kParamRecordMax)
    return Fail(path + ": more than " + std::to_string(kParamRecordMax) + " bytes; a record has at most that many");
  record->resize(size);
  return true;
}

// Says each picture of the record that the engine would not find, and where it was looked
// for: true when there is none. The engine would render such a layer plain, without a word.
bool RecordPicturesFound(const Options& o, const std::vector<std::uint8_t>& record) {
  const std::vector<std::string> missing = RecordPicturesMissing(record);
  const std::string where = o.store.empty()
                                ? "; a record's pictures are looked for as named, from the current folder, and in "
                                  "the store folder that --store DIR names"
                                : ", neither as named, from the current folder, nor in the store folder " + o.store;
  for (const std::string& name : missing) Fail(o.record + ": the picture " + name + " is not found" + where);
  return missing.empty();
}

// Either renderer, frame after frame: the effect by its path, else the record.
template <typename Renderer>
bool RenderFrames(Renderer& renderer, const Options& o, const std::vector<std::uint8_t>& record, InputSource& a,
                  InputSource& b, AviOutput* avi) {
  std::string error;
  const bool ok = o.fx_name.empty() ? renderer.UseRecord(record, &error) : renderer.UseName(o.fx_name, &error);
  if (!ok) return Fail(error);
  double seconds = 0;
  for (int frame = 0; frame < o.frames; ++frame) {
    const BgraFrame* pa = a.At(frame, o.width, o.height, &error);
    const BgraFrame* pb = pa ? b.At(frame, o.width, o.height, &error) : nullptr;
    if (!pb) return Fail(error);
    const FormatFrame fa = FormatFrameFromBgra(*pa, o.format), fb = FormatFrameFromBgra(*pb, o.format);
    FormatFrame out;
    const double progress = o.frames > 1 ? static_cast<double>(frame) / (o.frames - 1) : 1.0;
    const auto start = Clock::now();
    if (!renderer.Render(progress, fa, fb, &out, &error)) return Fail("frame " + std::to_string(frame) + ": " + error);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    const BgraFrame picture = FormatFrameToBgra(out);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    const fs::path file = fs::path(o.out) / name;
    if (!WriteImageFile(picture, file.string(), "png")) return Fail(file.string() + ": cannot be written");
    if (avi && !avi->Write(picture, &error)) return Fail(error);
  }
  std::printf("  %d frames at %dx%d in %s, %s: %.2f frames per second\n", o.frames, o.width, o.height,
              SurfaceFormatName(o.format), o.direct ? "through the exports" : "through the transition",
              o.frames / seconds);
  return true;
}

// The record into its file through a temporary file beside it, so that a failed write leaves
// any earlier file whole.
bool WriteRecord(const std::string& path, const std::vector<std::uint8_t>& record) {
  const fs::path target(path);
  std::string temporary = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Fail(path + ": cannot be written");
  // The file a person asked for gets the usual permissions, not the temporary file's own.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  for (std::size_t at = 0; ok && at < record.size();) {
    const ssize_t n = write(fd, record.data() + at, record.size() - at);
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temporary, target, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    return Fail(path + ": cannot be written");
  }
  return true;
}

// The sources the page's previews show, at the size the editor asks its sources for.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 200;

// The page's previews show inputs A and B, as the frames would render from them: each written
// into the output folder as a picture that the engine's key names ("VideoA-Source" and
// "VideoB-Source"); without them the previews show blank sources.
bool NamePreviewSources(const Options& o) {
  const struct {
    const std::string& path;
    InputSource::Draw draw;
    const char* file;
    const char* value;
  } sources[] = {{o.input_a, SampleFrameA, "preview_a.tif", "VideoA-Source"},
                 {o.input_b, SampleFrameB, "preview_b.tif", "VideoB-Source"}};
  std::string folder;
  std::error_code ec;
  if (!SampleWindowsPath(fs::absolute(o.out, ec).string(), &folder)) return Fail(o.out + ": cannot be named");
  for (const auto& source : sources) {
    std::unique_ptr<InputSource> input = OpenInput(source.path, source.draw);
    std::string error;
    const BgraFrame* frame = input ? input->At(0, kPreviewWidth, kPreviewHeight, &error) : nullptr;
    if (!frame) return input ? Fail(error) : false;
    const std::string file = folder + "\\" + source.file;
    Pool* pool = PoolCreate(nullptr, 1024, 0);
    Picture* picture = pool ? PictureNew(pool, frame->width, frame->height, PLANES_COLOUR) : nullptr;
    if (picture) Rgb32ToPlanesTopDown(frame->pixels.data(), frame->pitch, picture, 0, 0, frame->width, frame->height);
    const bool written = picture && TiffWrite(picture, file.c_str());
    if (pool) PoolDelete(pool);
    if (!written) return Fail((fs::path(o.out) / source.file).string() + ": cannot be written");
    if (!HostRegistryName(source.value, file, &error)) return Fail(error);
  }
  return true;
}

// The file of a store folder that the effect editor shows and edits.
constexpr const char* kEditorStoreFile = "settings.dat";

bool RunEdit(const Options& o) {
  // The editor reads the settings file of the current folder before any other: the store named
  // becomes the current folder once everything named from the starting one has been read or
  // made absolute.
  const fs::path store_file = fs::path(o.store) / kEditorStoreFile;
  std::error_code ec;
  if (!o.store.empty() && !fs::is_regular_file(store_file, ec))
    return Fail(o.store + ": holds no " + kEditorStoreFile + ", the store file the editor shows");
  fs::create_directories(o.out, ec);
  if (ec) return Fail(o.out + ": cannot be made");
  std::string error;
  if (!HostRegistryPrepare((fs::path(o.out) / "orv-transition.reg").string(), o.engine, o.module, o.store, &error))
    return Fail(error);
  if (!NamePreviewSources(o)) return false;
  std::vector<std::uint8_t> start, edited;
  if (!o.record.empty() && !ReadRecord(o.record, &start)) return false;
  const std::string edit = fs::absolute(o.edit, ec).string();
  const std::string snapshot = o.snapshot.empty() ? std::string() : fs::absolute(o.snapshot, ec).string();
  if (!o.store.empty() && chdir(o.store.c_str()) != 0) return Fail(o.store + ": cannot be opened");
  if (!EditInPropertyPage(start, snapshot, &edited, &error)) return Fail(error);
  // An empty record would stand for no effect at all: nothing is saved for it.
  if (edited.empty()) return Fail("the page gave no effect; " + o.edit + " is not written");
  if (!WriteRecord(edit, edited)) return false;
  std::printf("%s: the edited effect, %zu bytes\n", o.edit.c_str(), edited.size());
  return true;
}

bool Run(Options& o) {
  if (!o.edit.empty()) return RunEdit(o);
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) return Fail(o.out + ": cannot be made");
  std::unique_ptr<InputSource> a = OpenInput(o.input_a, SampleFrameA), b = OpenInput(o.input_b, SampleFrameB);
  if (!a || !b) return false;
  if (o.width == 0) {
    const bool file_size = a->width() > 0;
    o.width = file_size ? a->width() : 720;
    o.height = file_size ? a->height() : 576;
  }
  std::string error;
  // Both ways use the same registry: the engine reads its paths from it when it starts.
  if (!HostRegistryPrepare((fs::path(o.out) / "orv-transition.reg").string(), o.engine, o.module, o.store, &error))
    return Fail(error);
  std::vector<std::uint8_t> record;
  if (!o.record.empty() && (!ReadRecord(o.record, &record) || !RecordPicturesFound(o, record))) return false;
  if (const std::string note = o.fx_name.empty() ? "" : StoreMissingEffectNote(o.store, o.fx_name); !note.empty())
    std::fprintf(stderr, "orv-transition: %s\n", note.c_str());
  std::unique_ptr<AviOutput> avi;
  if (!o.avi.empty()) {
    fs::create_directories(fs::path(o.avi).parent_path(), ec);
    avi = AviOutput::Create(o.avi, o.width, o.height, o.frames_per_second, o.codec, &error);
    if (!avi) return Fail(error);
  }
  bool ok;
  if (o.direct) {
    std::unique_ptr<DirectRenderer> direct = DirectRenderer::Create(o.engine, &error);
    ok = direct ? RenderFrames(*direct, o, record, *a, *b, avi.get()) : Fail(error);
  } else {
    std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(o.format, o.width, o.height, o.processors, &error);
    ok = object ? RenderFrames(*object, o, record, *a, *b, avi.get()) : Fail(error);
  }
  if (avi) {
    const int frames = avi->frames();
    if (!avi->Close(&error)) return Fail(error);
    std::printf("%s: %d frames at %g frames per second, %s\n", o.avi.c_str(), frames, o.frames_per_second,
                avi->compressor_name().c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  // As the editing services run: objects are called from any thread.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool ok = Run(o);
  CoUninitialize();
  return ok ? 0 : kFailed;
}
