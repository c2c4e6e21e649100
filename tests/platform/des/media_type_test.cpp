// Media types: copies own their format blocks, and the format views refuse blocks that are
// not what they claim to be.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/task_memory.h"
#include "platform/des/media_type.h"
#include "platform/des/timeline.h"

namespace {

// Checks that a copied media type has a format block of its own, and that the typed views give
// null unless label and size both fit. VideoType builds the sample: a zeroed header with the given
// width and height, copied into a block from CoTaskMemAlloc that the receiver releases with
// FreeMediaType.
AM_MEDIA_TYPE VideoType(LONG width, LONG height) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
  VIDEOINFOHEADER info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  std::memcpy(type.pbFormat, &info, sizeof info);
  return type;
}

TEST(MediaTypeTest, CopyOwnsItsFormatBlock) {
  AM_MEDIA_TYPE source = VideoType(720, 576);
  AM_MEDIA_TYPE copy;
  ASSERT_EQ(CopyMediaType(&copy, &source), S_OK);
  ASSERT_NE(copy.pbFormat, source.pbFormat);
  // The source goes before the copy is read, so the copy cannot be leaning on the source's block.
  FreeMediaType(source);
  const VIDEOINFOHEADER* info = winplat::VideoInfoOf(copy);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biWidth, 720);
  EXPECT_EQ(info->bmiHeader.biHeight, 576);
  EXPECT_EQ(winplat::WaveFormatOf(copy), nullptr);
  FreeMediaType(copy);
  EXPECT_EQ(copy.pbFormat, nullptr);
  EXPECT_EQ(copy.cbFormat, 0u);
}

TEST(MediaTypeTest, FormatViewsRefuseShortOrMislabelledBlocks) {
  AM_MEDIA_TYPE type = VideoType(320, 240);
  // One byte short of the header, with the right label.
  type.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
  EXPECT_EQ(winplat::VideoInfoOf(type), nullptr);
  // The size is put right again, so that only the label is wrong now.
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  type.formattype = FORMAT_WaveFormatEx;
  EXPECT_EQ(winplat::VideoInfoOf(type), nullptr);
  FreeMediaType(type);

  AM_MEDIA_TYPE empty{};
  // Left uninitialised on purpose: the null pointer checked below has to be written by
  // CopyMediaType.
  AM_MEDIA_TYPE copy;
  ASSERT_EQ(CopyMediaType(&copy, &empty), S_OK);
  EXPECT_EQ(copy.pbFormat, nullptr);
}

}  // namespace
