// Movie frames through the "Avi-Image" driver beside libavcodec alone on the same files:
// sequential decoding in frames per second (ours delivers planar pictures, the peer only
// decodes), and the latency of reading frames in random order. The files are made at start
// with the ffmpeg tool: 720 × 576 at 25 frames per second in three codecs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/video/avi_image_driver.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFrames = 100;

struct Clip {
  const char* name;
  const char* args;
};
const Clip kClips[] = {
    {"ffv1", "-c:v ffv1 -pix_fmt bgr0 -g 25"},
    {"mjpeg", "-c:v mjpeg -q:v 3"},
    {"mpeg4", "-c:v mpeg4 -q:v 3 -g 25"},
};

// The folder of the clips, made once and removed at exit; it is drive B: of the engine.
const std::string& ClipDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-video-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("ORV_DRIVES", ("C=/;B=" + pattern).c_str(), 1);
    for (const Clip& c : kClips) {
      const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) +
                                  "x" + std::to_string(kHeight) + ":rate=25 -frames:v " + std::to_string(kFrames) +
                                  " " + c.args + " '" + pattern + "/" + c.name + ".avi'";
      if (std::system(command.c_str()) != 0) std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ClipDir(), ec);
    });
    return pattern;
  }();
  return dir;
}

// Our driver: open the clip, read frames into a colour picture.
class DriverClip {
 public:
  explicit DriverClip(const char* name) {
    ClipDir();
    const std::string path = std::string("B:\\") + name + ".avi";
    state_ = AviOpenRead(path.c_str(), &info_);
    pool_ = PoolCreate(nullptr, 1 << 20, 0);
    picture_ = state_ && pool_ ? PictureNew(pool_, kWidth, kHeight, PLANES_COLOUR) : nullptr;
  }
  ~DriverClip() {
    if (state_) AviClose(state_);
    if (pool_) PoolDelete(pool_);
  }
  bool ok() const { return picture_ != nullptr && info_.frames == kFrames; }
  bool Read(std::uint32_t n) { return AviReadFrame(state_, picture_, n) == 1; }

 private:
  AviState* state_ = nullptr;
  MovieInfo info_{};
  Pool* pool_ = nullptr;
  Picture* picture_ = nullptr;
};

void BM_DriverSequential(benchmark::State& state, const char* name) {
  DriverClip clip(name);
  if (!clip.ok()) {
    state.SkipWithError("the clip cannot be read");
    return;
  }
  std::uint32_t n = 0;
  for (auto _ : state) {
    n = n % kFrames + 1;
    if (!clip.Read(n)) {
      state.SkipWithError("a frame cannot be read");
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// libavcodec alone: demux and decode, frames left in the decoder's format.
void BM_LibavcodecSequential(benchmark::State& state, const char* name) {
  const std::string path = ClipDir() + "/" + name + ".avi";
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0) {
    state.SkipWithError("the clip cannot be opened");
    return;
  }
  AVStream* stream = format->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  // The same decoder threads as the driver's.
  decoder->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (auto _ : state) {
    for (;;) {
      const int got = avcodec_receive_frame(decoder, frame);
      if (got == 0) break;
      if (got == AVERROR_EOF) {
        av_seek_frame(format, 0, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);
        continue;
      }
      if (av_read_frame(format, packet) < 0) {
        avcodec_send_packet(decoder, nullptr);
        continue;
      }
      avcodec_send_packet(decoder, packet);
      av_packet_unref(packet);
    }
    benchmark::DoNotOptimize(frame->data[0]);
    av_frame_unref(frame);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
}

// Frames in random order: each read seeks to its key frame and decodes forward.
void BM_DriverRandom(benchmark::State& state, const char* name) {
  DriverClip clip(name);
  if (!clip.ok()) {
    state.SkipWithError("the clip cannot be read");
    return;
  }
  std::mt19937 rng(1);
  std::uniform_int_distribution<std::uint32_t> pick(1, kFrames);
  for (auto _ : state) {
    if (!clip.Read(pick(rng))) {
      state.SkipWithError("a frame cannot be read");
      return;
    }
  }
}

void Register() {
  for (const Clip& c : kClips) {
    benchmark::RegisterBenchmark((std::string("sequential/") + c.name + "/driver").c_str(), BM_DriverSequential, c.name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("sequential/") + c.name + "/libavcodec").c_str(), BM_LibavcodecSequential,
                                 c.name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("random/") + c.name + "/driver").c_str(), BM_DriverRandom, c.name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
