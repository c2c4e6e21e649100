// The model's two output groups, their media types and the host's output format.
#include <cstring>

#include "platform/com/task_memory.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/units.h"

namespace destl {

namespace {

constexpr int kMaxFrameSide = 1000;

// Everything zero but fixed-size samples of one byte, with the major type.
void ResetType(AM_MEDIA_TYPE& type, const GUID& major) {
  FreeMediaType(type);
  std::memset(&type, 0, sizeof type);
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
  type.majortype = major;
}

// A zeroed format block of size bytes, or null.
BYTE* NewFormat(ULONG size) {
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (block) std::memset(block, 0, size);
  return block;
}

}  // namespace

AudioGroup::AudioGroup() { ResetMediaType(); }

AudioGroup::~AudioGroup() { FreeMediaType(mediaType); }

void AudioGroup::ResetMediaType() { ResetType(mediaType, MEDIATYPE_Audio); }

void AudioGroup::BuildMediaType() {
  ResetMediaType();
  mediaType.subtype = MEDIASUBTYPE_PCM;
  BYTE* block = NewFormat(sizeof(WAVEFORMATEX));
  if (!block) return;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
  format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
  format.cbSize = 0;
  format.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
  format.nAvgBytesPerSec = static_cast<DWORD>(format.nBlockAlign) * static_cast<DWORD>(sampleRate);
  std::memcpy(block, &format, sizeof format);
  mediaType.formattype = FORMAT_WaveFormatEx;
  mediaType.cbFormat = sizeof format;
  mediaType.pbFormat = block;
  mediaType.lSampleSize = format.nBlockAlign;
}

// The bit rate follows the first frame rate only: later rates leave it as it is.
VideoGroup::VideoGroup() {
  bitRate = static_cast<std::int32_t>(frameRate * 1843200.0);
  ResetMediaType();
}

VideoGroup::~VideoGroup() { FreeMediaType(mediaType); }

void VideoGroup::SetWidth(std::int16_t value) { width = value > kMaxFrameSide ? kMaxFrameSide : value; }

void VideoGroup::SetHeight(std::int16_t value) { height = value > kMaxFrameSide ? kMaxFrameSide : value; }

void VideoGroup::ResetMediaType() { ResetType(mediaType, MEDIATYPE_Video); }

void VideoGroup::BuildMediaType() {
  ResetMediaType();
  switch (depth) {
    case 8:
      mediaType.subtype = MEDIASUBTYPE_RGB8;
      break;
    case 24:
      mediaType.subtype = MEDIASUBTYPE_RGB24;
      break;
    case 32:
      mediaType.subtype = MEDIASUBTYPE_ARGB32;
      break;
    default:
      mediaType.subtype = MEDIASUBTYPE_RGB555;
      break;
  }
  BYTE* block = NewFormat(sizeof(VIDEOINFOHEADER));
  if (!block) return;
  VIDEOINFOHEADER info{};
  info.rcSource = {0, 0, width, height};
  info.rcTarget = {0, 0, width, height};
  info.dwBitRate = static_cast<DWORD>(bitRate);
  info.dwBitErrorRate = 0;
  // A rate that is not above 0 (or not a number) has no frame time.
  if (frameRate > 0.0) info.AvgTimePerFrame = TruncToRefTime(10000000.0 / frameRate);
  const LONG stride = ((depth * width + 31) / 32) * 4;
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(depth);
  info.bmiHeader.biCompression = 0;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
  std::memcpy(block, &info, sizeof info);
  mediaType.formattype = FORMAT_VideoInfo;
  mediaType.cbFormat = sizeof info;
  mediaType.pbFormat = block;
  mediaType.lSampleSize = static_cast<ULONG>(stride * height);
}

void TimeLine::SetOutputFormat(PL_VIDEO_FORMAT video, PL_AUDIO_FORMAT audio) {
  // Windows Media output of the profiles 3 to 5 carries its aspect in the key-frame field.
  const bool asf_aspect = video.compression == 8 && video.asfProfile >= 3 && video.asfProfile <= 5;
  aspectCode = asf_aspect ? video.keyFrame : -1;
  videoGroup->SetFrameRate(video.frameRate);
  videoGroup->ResetMediaType();
  audioGroup->ResetMediaType();
  videoGroup->SetWidth(static_cast<std::int16_t>(video.width));
  videoGroup->SetHeight(static_cast<std::int16_t>(video.height));
  // The timeline is always rendered in 24-bit RGB and 16-bit stereo, whatever the host asks.
  videoGroup->SetDepth(24);
  videoGroup->BuildMediaType();
  if (video.compression == 22) return;
  audioGroup->SetSampleRate(static_cast<std::int32_t>(audio.sampleRate));
  audioGroup->SetChannels(2);
  audioGroup->SetBitsPerSample(16);
  audioGroup->BuildMediaType();
}

}  // namespace destl
