// The sequence and AVI export: frames written as pictures or video decode to what the renderer
// draws, the progress dialog or the session's end cancels after complete files, failing
// writers give their messages and results, and the dialog's defaults, checks and naming.
#include "engine/editor/sequence_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "engine/core/catalogue/catalogue.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/editor/file_requests.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/controls.h"
#include "tools/orv-render/sample_effects.h"

namespace {

namespace fs = std::filesystem;
namespace script = winplat::ui::script;
using winplat::ui::driver::Click;
using winplat::ui::driver::Pump;

// The pixels of a binary PPM file, red, green, blue per pixel; empty when it is not one.
std::vector<std::uint8_t> ReadPpm(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> *width >> *height >> max;
  // Exactly one separator follows the maximum value. Skipping whitespace in general could swallow
  // pixel bytes that happen to look like spaces.
  in.get();
  // Callers set width and height to 0 beforehand. A missing file leaves them so, the buffer is
  // empty, and the magic check below then returns an empty result.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*width) * *height * 3);
  if (magic != "P6" || max != 255 || !in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
    return {};
  return rgb;
}

class ExportTest : public EditorControlsTest {
 protected:
  void SetUp() override {
    EditorControlsTest::SetUp();
    InitCommonControls();
    CatalogueInit();
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/orv-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    FxSettingsInit(&settings_);
    SampleEffectNamed("zoom-rotate")->build(&settings_, SamplePictureFiles{});
    // The tests take their formats from this table, so it must be built before they ask for a row.
    ExportFormatTableBuild();
  }
  void TearDown() override {
    EditorControlsTest::TearDown();
    fs::remove_all(folder_);
  }

  // Fills a request for a small export inside the test's folder. The name may hold a frame pattern
  // such as %03d: it is passed as an argument, not as the format, and so arrives unchanged.
  ExportRequest Request(int frames, const std::string& name) {
    ExportRequest r{};
    std::snprintf(r.target, sizeof r.target, "%s/%s", folder_.c_str(), name.c_str());
    r.width = 64;
    r.height = 48;
    r.frames = frames;
    r.rate = 25.0;
    r.quality = 90;
    return r;
  }

  // Frame index of frames rendered directly at the export's size, red, green, blue per pixel.
  std::vector<std::uint8_t> DirectFrame(int index, int frames) {
    StageChain* chain = StageChainCreate();
    StageChainSelect(chain, &settings_);
    EXPECT_EQ(StageChainInit(chain, &settings_, 64, 48), 0);
    StageChainUpdate(chain, &settings_);
    Picture* out = PictureNew(chain->pool, 64, 48, PLANES_COLOUR);
    RenderRequest request{};
    request.context = &inputs_;
    request.input = SyntheticInputs::Pull;
    request.output = out;
    request.settings = &settings_;
    // The renderer gets the index of the last frame here, not the number of frames: 4 frames give
    // 3.
    request.frame_count = static_cast<std::uint32_t>(frames - 1);
    std::vector<std::uint8_t> rgb;
    // Frames are rendered in order from 0, as in an export run, because the chain keeps state and
    // cached video between them. They share one output picture, so the last one rendered, the one
    // asked for, remains.
    for (int i = 0; i <= index; ++i) {
      request.frame_index = static_cast<std::uint32_t>(i);
      EXPECT_EQ(StageChainRender(chain, &request, RENDER_CALLER | RENDER_CACHE_VIDEO), 0);
    }
    // Collected row by row as red, green, blue, the order in which ReadPpm returns its pixels.
    // This has to happen before the chain is released, as the picture comes from the chain's pool.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        for (int plane = 1; plane <= 3; ++plane) rgb.push_back(*PictureAt(out, plane, x, y));
    StageChainRelease(chain);
    StageChainFree(chain);
    return rgb;
  }

  // The frame of a video file as PPM, through FFmpeg.
  std::vector<std::uint8_t> VideoFrame(const std::string& avi, int index) {
    const std::string ppm = folder_ + "/frame.ppm";
    // The backslash keeps the comma inside eq() from ending the filter, and the single quotes keep
    // the shell from removing the backslash. The option -y lets later calls replace the same
    // frame.ppm.
    const std::string command = "ffmpeg -v error -y -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(index) +
                                ")' -frames:v 1 -pix_fmt rgb24 '" + ppm + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    int w = 0, h = 0;
    return ReadPpm(ppm, &w, &h);
  }

  std::string folder_;
  FxSettings settings_;
};

TEST_F(ExportTest, PictureFramesDecodeToTheRenderedPixels) {
  ExportRequest r = Request(4, "take_%03d.ppm");
  // A null owner runs the export without a parent window. The %03d in the target becomes the frame
  // number, starting at 000.
  EXPECT_EQ(ExportSequence(context_, &r, ExportFormatRowAt(EXPORT_PPM), nullptr, &settings_), EXPORT_DONE);
  EXPECT_EQ(ExportFramesWritten(), 4);
  for (int i = 0; i < 4; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/take_%03d.ppm", i);
    int w = 0, h = 0;
    EXPECT_EQ(ReadPpm(folder_ + name, &w, &h), DirectFrame(i, 4)) << name;
  }
  EXPECT_FALSE(fs::exists(folder_ + "/take_004.ppm"));
}

TEST_F(ExportTest, VideoFramesDecodeToTheRenderedPixels) {
  const int uncompressed = kExportLastImageRow + 1;
  // The first row after the image formats must be the uncompressed one, otherwise the exact
  // comparison below would not hold.
  ASSERT_STREQ(ExportFormatRowAt(uncompressed)->name, "Full Frames (Uncompressed)");
  ExportRequest r = Request(3, "take.avi");
  EXPECT_EQ(ExportSequence(context_, &r, ExportFormatRowAt(uncompressed), nullptr, &settings_), EXPORT_DONE);
  EXPECT_EQ(VideoFrame(folder_ + "/take.avi", 2), DirectFrame(2, 3));

  // Motion JPEG stays within a few levels of the render on these smooth pictures.
  int mjpeg = -1;
  for (int i = 0; i < ExportFormatCount(); ++i)
    if (std::string(ExportFormatRowAt(i)->name) == "Motion JPEG") mjpeg = i;
  // The row is searched by name, and -1 is left over when the format is not in the table.
  ASSERT_GE(mjpeg, 0);
  EXPECT_NE(ExportFormatRowAt(mjpeg)->options & EXPORT_HAS_QUALITY, 0);
  r = Request(3, "take-mjpeg.avi");
  EXPECT_EQ(ExportSequence(context_, &r, ExportFormatRowAt(mjpeg), nullptr, &settings_), EXPORT_DONE);
  const std::vector<std::uint8_t> decoded = VideoFrame(folder_ + "/take-mjpeg.avi", 1);
  const std::vector<std::uint8_t> direct = DirectFrame(1, 3);
  // The loop indexes both buffers by the length of one, so their sizes must match first.
  ASSERT_EQ(decoded.size(), direct.size());
  double sum = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) sum += std::abs(int(decoded[i]) - int(direct[i]));
  // The mean is taken over 64 x 48 x 3 = 9216 values, so the limit allows a total difference just
  // under 110592.
  EXPECT_LT(sum / direct.size(), 12.0);
}

TEST_F(ExportTest, CancelLeavesTheCompleteFilesOnly) {
  // The progress dialog's Abbruch is pressed, or the session ends, while the inputs of a later
  // frame are fetched: the run stops as a cancelled one either way.
  static int pulls = 0;
  static bool by_session = false;
  PreviewVideoSourceSet(&inputs_, [](const InputQuery* q) {
    // Only queries that ask for a picture are counted, and the test for exactly 9 makes the cancel
    // fire once per run.
    if (q->picture && ++pulls == 9) {
      if (by_session) {
        winplat::ui::driver::EndSession();
      } else {
        // Posted, so this pull returns its picture normally and the dialog sees the button only
        // when the export next handles messages.
        PostMessageA(ExportProgressWindow(), WM_COMMAND, IDCANCEL, 0);
      }
    }
    return SyntheticInputs::Pull(q);
  });
  HWND owner = OpenHost();
  for (const bool session : {false, true}) {
    // Starts the count again for the second run. The different prefix keeps the first run's files
    // out of the second count.
    pulls = 0;
    by_session = session;
    const std::string prefix = session ? "ended" : "part";
    ExportRequest r = Request(20, prefix + "_%03d.tga");
    EXPECT_EQ(ExportSequence(context_, &r, ExportFormatRowAt(EXPORT_TARGA), owner, &settings_), EXPORT_CANCELLED)
        << prefix;
    const int k = ExportFramesWritten();
    // How many pulls a frame takes is left open, so the test asks only that the run stopped
    // somewhere in between.
    EXPECT_GT(k, 0) << prefix;
    EXPECT_LT(k, 20) << prefix;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // Searching at position 0 only makes this a test for the prefix.
      if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
      ++files;
      EXPECT_EQ(entry.path().extension(), ".tga") << entry.path();
    }
    // One file per frame reported as written: an unfinished file left in the folder would raise
    // the count or show another extension.
    EXPECT_EQ(files, k) << prefix;
    EXPECT_EQ(ExportProgressWindow(), nullptr) << prefix;
  }
}

TEST_F(ExportTest, FailingWritersGiveTheirMessagesAndResults) {
  // A picture that cannot be written ends the run with its message; the run counts as ended.
  ExportRequest r = Request(3, "missing/out_%03d.tif");
  const std::string first = folder_ + "/missing/out_000.tif";
  // The answer has to be waiting before the run starts, since the message box blocks inside it.
  script::MessageBox(IDOK, [&](const winplat::ui::MessageBoxView& box) {
    EXPECT_EQ(box.text, "Cannot create image-file\n\n \"" + first + "\"");
  });
  EXPECT_EQ(ExportSequence(context_, &r, ExportFormatRowAt(EXPORT_TIFF), nullptr, &settings_), EXPORT_DONE);
  EXPECT_EQ(ExportFramesWritten(), 0);
  // The run writes the expanded name of the failed frame back into the request, so the caller's
  // pattern is gone afterwards.
  EXPECT_STREQ(r.target, first.c_str());

  // A video file that cannot be made fails the run.
  ExportRequest v = Request(3, "missing/take.avi");
  script::MessageBox(IDOK, [&](const winplat::ui::MessageBoxView& box) {
    // Only the beginning is compared, as the text goes on after the size.
    EXPECT_EQ(box.text.rfind("Cannot create avi-file \"" + folder_ + "/missing/take.avi\":\nWidth 64 Height 48, ", 0), 0u)
        << box.text;
  });
  EXPECT_EQ(ExportSequence(context_, &v, ExportFormatRowAt(5), nullptr, &settings_), EXPORT_FAILED);

  // Sizes beyond the engine's side limit or the memory budget are refused before anything is
  // allocated.
  EXPECT_EQ(ExportSizeFits(32768, 1), 0);
  // Each side is within the limit here, but three pictures of four planes would take 10.8 billion
  // bytes.
  EXPECT_EQ(ExportSizeFits(30000, 30000), 0);
  EXPECT_EQ(ExportSizeFits(720, 576), 1);
  ExportRequest huge = Request(1, "huge_%03d.ppm");
  huge.width = huge.height = 30000;
  EXPECT_EQ(ExportSequence(context_, &huge, ExportFormatRowAt(EXPORT_PPM), nullptr, &settings_), EXPORT_FAILED);
}

TEST_F(ExportTest, OutputNames) {
  char name[256];
  // A video format is one file, so its name stays as it is. The picture formats drop the old
  // extension and add a frame pattern and their own.
  ExportOutputName("c:\\tmp\\take.avi", 5, ExportFormatRowAt(5), name, sizeof name);
  EXPECT_STREQ(name, "c:\\tmp\\take.avi");
  ExportOutputName("c:\\tmp\\take.avi", EXPORT_TIFF, ExportFormatRowAt(EXPORT_TIFF), name, sizeof name);
  EXPECT_STREQ(name, "c:\\tmp\\take_%03d.tif");
  // The only dot is in the folder's name, so nothing is cut off, and the percent sign of the file
  // name is kept as typed.
  ExportOutputName("c:\\my.dir\\100%", EXPORT_JPEG, ExportFormatRowAt(EXPORT_JPEG), name, sizeof name);
  EXPECT_STREQ(name, "c:\\my.dir\\100%_%03d.jpg");
}

TEST_F(ExportTest, TheTargetButtonOffersFileOrFolderForPicturesAndTheChooserForVideo) {
  ExportRequest request = Request(5, "take");
  request.format = EXPORT_TIFF;
  std::vector<std::string> titles;
  // Makes a chooser's answer that notes the title and returns the path. The path is copied because
  // the answer runs after this call has ended; titles outlives the dialog and is held by
  // reference.
  const auto answer = [&](const std::string& path) {
    return [&titles, path](winplat::ui::FileDialogView& view) -> std::optional<std::string> {
      titles.push_back(view.title);
      return path;
    };
  };
  script::Dialog([&](HWND dialog) {
    // Menu and chooser answers are queued before the click that opens them. Returning 1 picks the
    // file entry, while the check looks at the folder entry in the second row.
    script::Menu([](const winplat::ui::MenuView& menu) {
      EXPECT_EQ(menu.rows.at(1).text, "Verzeichnis w\xE4hlen ...");
      return 1u;
    });
    script::SaveFile(answer("c:\\clips\\take"));
    Click(GetDlgItem(dialog, 110));
    char text[64];
    GetDlgItemTextA(dialog, 101, text, sizeof text);
    EXPECT_STREQ(text, "c:\\clips\\take");
    // A video format goes to the chooser at once.
    HWND formats = GetDlgItem(dialog, 106);
    SendMessageA(formats, CB_SETCURSEL, EXPORT_VIDEO, 0);
    // Setting the selection by message does not notify the parent, so the change is announced by
    // hand. Without it the dialog would still treat the format as a picture.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(106, CBN_SELCHANGE), reinterpret_cast<LPARAM>(formats));
    script::SaveFile(answer("c:\\clips\\take.avi"));
    Click(GetDlgItem(dialog, 110));
    Click(GetDlgItem(dialog, IDCANCEL));
  });
  // The dialog was cancelled and returns 0, yet the target chosen in it stays in the request.
  EXPECT_EQ(RunExportRequestDialog(context_, nullptr, &request), 0);
  EXPECT_STREQ(request.target, "c:\\clips\\take.avi");
  EXPECT_EQ(titles, (std::vector<std::string>{"Export-File", "Export-File"}));
}

TEST_F(ExportTest, DialogDefaultsChecksAndTheRun) {
  ASSERT_EQ(mkdir((folder_ + "/tmp").c_str(), 0700), 0);
  const char* drives = std::getenv("ORV_DRIVES");
  // Copied, because the pointer from getenv may not survive the setenv that follows.
  const std::string saved = drives ? drives : "";
  // Maps drive C to the test's folder, so the default target c:\tmp\out lands in the tmp directory
  // made above.
  setenv("ORV_DRIVES", ("C=" + folder_).c_str(), 1);
  // RunExportDialog takes no settings, so the effect to export is put into the context.
  FxSettingsCopy(context_->current, &settings_);
  context_->preview_rate = 25;
  context_->preview_frames = 50;
  script::Dialog([&](HWND dialog) {
    char text[64];
    GetDlgItemTextA(dialog, 101, text, sizeof text);
    EXPECT_STREQ(text, "c:\\tmp\\out");
    EXPECT_EQ(GetDlgItemInt(dialog, 103, nullptr, TRUE), 720u);
    EXPECT_EQ(GetDlgItemInt(dialog, 104, nullptr, TRUE), 576u);
    EXPECT_EQ(GetDlgItemInt(dialog, 105, nullptr, TRUE), 50u);
    GetDlgItemTextA(dialog, 108, text, sizeof text);
    EXPECT_STREQ(text, "25.00");
    // A quality of 0 keeps the dialog open on the quality field.
    SetDlgItemTextA(dialog, 109, "0");
    // This OK is refused and moves the focus to the faulty field; the script then corrects it and
    // presses OK again.
    Click(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 109));
    SetDlgItemTextA(dialog, 109, "80");
    // A rate of 1000 keeps the previous rate.
    SetDlgItemTextA(dialog, 108, "1000");
    SetDlgItemTextA(dialog, 103, "72");
    SetDlgItemTextA(dialog, 104, "58");
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(RunExportDialog(context_, nullptr), 1);
  // The drives are put back before the checks, which use the real paths.
  if (drives)
    setenv("ORV_DRIVES", saved.c_str(), 1);
  else
    unsetenv("ORV_DRIVES");
  // 50 frames are numbered 000 to 049, so 050 must not exist.
  EXPECT_TRUE(fs::exists(folder_ + "/tmp/out_000.jpg"));
  EXPECT_TRUE(fs::exists(folder_ + "/tmp/out_049.jpg"));
  EXPECT_FALSE(fs::exists(folder_ + "/tmp/out_050.jpg"));
  // The process's request keeps the name as entered, without pattern or extension.
  EXPECT_STREQ(ExportRequestOfProcess()->target, "c:\\tmp\\out");
  EXPECT_DOUBLE_EQ(ExportRequestOfProcess()->rate, 25.0);
}

TEST(EditorBudgets, TheExportAndTheInformationReadTheStoredBudgets) {
  constexpr std::uint32_t kMegabyte = 1048576;
  EngineBudgetsStore(16 * kMegabyte, 17 * kMegabyte);
  // Three pictures of four planes: 1182 x 1182 of them fit in 16 MB, 1183 x 1183 do not.
  EXPECT_EQ(ExportSizeFits(1182, 1182), 1);
  EXPECT_EQ(ExportSizeFits(1183, 1183), 0);
  EditorContext* context = EditorContextCreate();
  ASSERT_NE(context, nullptr);
  const std::string text = InfoText(context);
  // The text gives kilobytes with a German thousands point: 17 x 1024 = 17.408 from the second
  // budget and 16 x 1024 = 16.384 from the first.
  EXPECT_NE(text.find("Es werden 17.408 kBytes f\xFCr Preview und 16.384 kBytes f\xFCr Grafiken reserviert."),
            std::string::npos)
      << text;
  EditorContextFree(context);
  // Clears the stored values, so that the small budgets do not carry over into other tests.
  EngineBudgetsStore(0, 0);
}

}  // namespace
