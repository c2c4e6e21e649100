// The media detector: the streams of a media file, their types, lengths and frame rates.
//
// A file is opened with put_Filename (a Windows path, mapped as every file name is); the
// current stream is then stream 0. Streams are the file's video and audio streams in the
// file's order; a stream of another kind is not shown. A missing file is refused with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), a file that cannot be read as media, or one
// without a video or audio stream, with VFW_E_INVALIDMEDIATYPE; either leaves the detector
// without a file, and the stream queries then answer E_INVALIDARG. The members that grab
// frames or hand out the stream's full media type answer E_NOTIMPL.
#pragma once

#include "platform/com/bstr.h"
#include "platform/des/media_type.h"

inline constexpr IID IID_IMediaDet{0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
inline constexpr CLSID CLSID_MediaDet{0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};

constexpr HRESULT VFW_E_INVALIDMEDIATYPE = MakeHresult(0x80040200);

struct ISampleGrabber;

struct IMediaDet : IUnknown {
  static constexpr const IID& kIid = IID_IMediaDet;
  virtual HRESULT get_Filter(IUnknown** filter) = 0;
  virtual HRESULT put_Filter(IUnknown* filter) = 0;
  virtual HRESULT get_OutputStreams(LONG* count) = 0;
  virtual HRESULT get_CurrentStream(LONG* stream) = 0;
  // E_INVALIDARG for a stream the file does not have.
  virtual HRESULT put_CurrentStream(LONG stream) = 0;
  // MEDIATYPE_Video or MEDIATYPE_Audio.
  virtual HRESULT get_StreamType(GUID* type) = 0;
  virtual HRESULT get_StreamTypeB(BSTR* type) = 0;
  // Seconds; 0 when the file does not say.
  virtual HRESULT get_StreamLength(double* seconds) = 0;
  virtual HRESULT get_Filename(BSTR* name) = 0;
  virtual HRESULT put_Filename(BSTR name) = 0;
  virtual HRESULT GetBitmapBits(double time, LONG* size, char* buffer, LONG width, LONG height) = 0;
  virtual HRESULT WriteBitmapBits(double time, LONG width, LONG height, BSTR file) = 0;
  virtual HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetSampleGrabber(ISampleGrabber** grabber) = 0;
  // Frames per second of the current stream, a video stream (E_INVALIDARG for audio); 0 when
  // the file does not say.
  virtual HRESULT get_FrameRate(double* fps) = 0;
  virtual HRESULT EnterBitmapGrabMode(double time) = 0;
};
