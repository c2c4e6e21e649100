// The media detector on files ffmpeg makes at test time: the streams in the file's order with
// their kinds, lengths and frame rates, walked the way the timeline's makers walk them, and
// files that are missing or no media.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "des_fixture.h"
#include "engine/core/imageio/image_tool_fixture.h"
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

using winplat::ComPtr;

// Runs the media detector on small files that ffmpeg writes into the scratch folder while the test
// runs. Make produces a file and returns its Windows path, Open passes the path to the detector,
// and VideoLength opens a file and walks its streams to the first video. All of them work on the
// one detector_, which keeps its open file and current stream between calls, so a test can go on
// asking about the file opened last. Without ffmpeg the set-up skips the test before anything is
// built.
class MediaDetTest : public DesTest {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
    DesTest::SetUp();
    ASSERT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, detector_.PutVoid()), S_OK);
  }
  void TearDown() override {
    // Let go before the base class takes down what the detector was created on.
    detector_.Reset();
    // GoogleTest calls TearDown even when SetUp has skipped. The base set-up has not run then,
    // timeline_ is empty and there is nothing to take down.
    if (timeline_) DesTest::TearDown();
  }

  // A file made by ffmpeg in the scratch folder from the given inputs and arguments; its
  // Windows path.
  std::string Make(const std::string& name, const std::string& arguments) {
    const std::string path = registry_.dir() + "/" + name;
    // With -nostdin ffmpeg does not wait on the terminal, and -y overwrites without asking. The
    // path stands in single quotes, so a name must not contain one.
    EXPECT_EQ(RunTool("ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'"), 0) << name;
    return WindowsPath(path);
  }
  static std::string WindowsPath(const std::string& path) {
    std::string windows;
    EXPECT_TRUE(winplat::WindowsPathOf(path, &windows)) << path;
    return windows;
  }

  HRESULT Open(const std::string& windows_path) {
    // Widened byte by byte, which holds for ASCII paths.
    std::u16string wide(windows_path.begin(), windows_path.end());
    BSTR name = winplat::BstrFromText(wide);
    const HRESULT hr = detector_->put_Filename(name);
    SysFreeString(name);
    return hr;
  }

  // The length of the file's first video stream, as the text timeline measures a leader:
  // -1 when there is none or a call fails.
  double VideoLength(const std::string& windows_path) {
    LONG streams = 0;
    if (FAILED(Open(windows_path)) || FAILED(detector_->get_OutputStreams(&streams))) return -1.0;
    for (LONG i = 0; i < streams; ++i) {
      GUID type;
      if (FAILED(detector_->put_CurrentStream(i)) || FAILED(detector_->get_StreamType(&type))) return -1.0;
      // Other streams are passed over. The first video stream settles the answer, and it stays the
      // current stream after the return.
      if (type != MEDIATYPE_Video) continue;
      double length = 0;
      return SUCCEEDED(detector_->get_StreamLength(&length)) ? length : -1.0;
    }
    return -1.0;
  }

  ComPtr<IMediaDet> detector_;
};

// Video is input 0 and audio input 1, which the -map arguments below count on. Both sources run
// without end, so each use has to set a length with -t. The space at the end lets further
// arguments be appended.
constexpr char kPattern[] = "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 ";

TEST_F(MediaDetTest, StreamsComeInTheFilesOrderWithTheirLengthsAndRates) {
  const std::string wmv = Make("stock.wmv", std::string(kPattern) + "-t 2 -c:v wmv2 -c:a wmav2");
  ASSERT_EQ(Open(wmv), S_OK);
  LONG streams = 0, current = -1;
  ASSERT_EQ(detector_->get_OutputStreams(&streams), S_OK);
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(detector_->get_CurrentStream(&current), S_OK);
  // Nothing has chosen a stream yet: a newly opened file stands at its first.
  EXPECT_EQ(current, 0);
  GUID type;
  ASSERT_EQ(detector_->get_StreamType(&type), S_OK);
  EXPECT_EQ(type, MEDIATYPE_Video);
  double length = 0, fps = 0;
  ASSERT_EQ(detector_->get_StreamLength(&length), S_OK);
  // The tolerance leaves room for one frame, 0.04 s at 25 frames a second.
  EXPECT_NEAR(length, 2.0, 0.05);
  ASSERT_EQ(detector_->get_FrameRate(&fps), S_OK);
  EXPECT_NEAR(fps, 25.0, 1e-6);
  ASSERT_EQ(detector_->put_CurrentStream(1), S_OK);
  ASSERT_EQ(detector_->get_StreamType(&type), S_OK);
  EXPECT_EQ(type, MEDIATYPE_Audio);
  BSTR text = nullptr;
  ASSERT_EQ(detector_->get_StreamTypeB(&text), S_OK);
  EXPECT_EQ(winplat::BstrView(text), u"{73647561-0000-0010-8000-00AA00389B71}");
  SysFreeString(text);
  EXPECT_EQ(detector_->get_FrameRate(&fps), E_INVALIDARG) << "an audio stream has no frame rate";
  // Two streams make 0 and 1 the only valid indices.
  EXPECT_EQ(detector_->put_CurrentStream(2), E_INVALIDARG);
  ASSERT_EQ(detector_->get_Filename(&text), S_OK);
  EXPECT_EQ(winplat::BstrView(text), std::u16string(wmv.begin(), wmv.end()));
  SysFreeString(text);

  // Audio ahead of the video: the walk passes it over.
  const std::string audio_first =
      Make("audio_first.avi", std::string(kPattern) + "-t 3 -map 1:a -map 0:v -c:v mjpeg -r 30000/1001 -c:a pcm_s16le");
  // The maps put audio at index 0 and video at 1, so an answer of 3 s shows that the walk went
  // past the first stream.
  EXPECT_NEAR(VideoLength(audio_first), 3.0, 0.05);
  ASSERT_EQ(detector_->put_CurrentStream(1), S_OK);
  ASSERT_EQ(detector_->get_FrameRate(&fps), S_OK);
  // Close enough to tell 29.97 from 30, which lie 0.03 apart.
  EXPECT_NEAR(fps, 30000.0 / 1001.0, 1e-3);
}

TEST_F(MediaDetTest, FilesWithoutVideoOrWithoutMedia) {
  const std::string wma = Make("music.wma", "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 1 -c:a wmav2");
  // Here -1 means that no stream was video, not that a call failed: the file is still open below
  // and reports its one stream.
  EXPECT_EQ(VideoLength(wma), -1.0);
  LONG streams = 0;
  EXPECT_EQ(detector_->get_OutputStreams(&streams), S_OK);
  EXPECT_EQ(streams, 1);

  const std::string text_path = registry_.dir() + "/notes.wmv";
  WriteFileBytes(text_path, "not a media file at all\n");
  // The name ends like a video file, so it is the content that is refused.
  EXPECT_EQ(Open(WindowsPath(text_path)), VFW_E_INVALIDMEDIATYPE);
  // The music file was open until now; its stream count must not show through after the refusal.
  EXPECT_EQ(detector_->get_OutputStreams(&streams), E_INVALIDARG) << "a refused file leaves no file open";
  EXPECT_EQ(Open(WindowsPath(registry_.dir())), VFW_E_INVALIDMEDIATYPE) << "a folder";
  EXPECT_EQ(Open(WindowsPath(registry_.dir()) + "\\missing.wmv"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(VideoLength(""), -1.0);
  GUID type;
  // The empty path before this opened nothing, so there is no current stream to ask about.
  EXPECT_EQ(detector_->get_StreamType(&type), E_INVALIDARG);
}

}  // namespace
