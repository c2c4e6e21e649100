#include "platform/media/media_streams.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace winplat {

namespace {

// Reading the container's streams may read ahead into the data; taking longer than this is
// taken for a stalled file.
constexpr auto kListTime = std::chrono::seconds(20);

}  // namespace

bool ListMediaStreams(const std::string& path, std::vector<MediaStreamFacts>* out, MediaOpenError* error) {
  const std::unique_ptr<MediaInput> input =
      MediaInput::Open(path, VideoContainers::kCommon, MediaInput::Clock::now() + kListTime, error);
  if (!input) return false;
  out->clear();
  const AVFormatContext* format = input->format();
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      out->push_back({true, StreamLength(format, stream), StreamFrameRate(stream)});
    else if (type == AVMEDIA_TYPE_AUDIO)
      out->push_back({false, StreamLength(format, stream), 0.0});
  }
  return true;
}

}  // namespace winplat
