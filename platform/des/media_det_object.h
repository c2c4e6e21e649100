// The media detector object over the media layer's stream listing.
#pragma once

#include <string>
#include <vector>

#include "platform/com/server.h"
#include "platform/des/journal.h"
#include "platform/des/media_det.h"
#include "platform/media/media_streams.h"

namespace winplat::des {

// Reference-counted object holding one file's stream listing and a position in it. While open_ is
// true, streams_ is not empty and current_ is below its size; the methods index without further
// checks because of this.
class MediaDet final : public IMediaDet, public ObjectRoot, public Journaled {
 public:
  explicit MediaDet(ComServer& server);

  std::string JournalName() const override;

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  // Both forward to ObjectRoot, so the interface shares the object's single count.
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IMediaDet ----
  HRESULT get_Filter(IUnknown** filter) override;
  HRESULT put_Filter(IUnknown* filter) override;
  HRESULT get_OutputStreams(LONG* count) override;
  HRESULT get_CurrentStream(LONG* stream) override;
  HRESULT put_CurrentStream(LONG stream) override;
  HRESULT get_StreamType(GUID* type) override;
  HRESULT get_StreamTypeB(BSTR* type) override;
  HRESULT get_StreamLength(double* seconds) override;
  HRESULT get_Filename(BSTR* name) override;
  HRESULT put_Filename(BSTR name) override;
  HRESULT GetBitmapBits(double time, LONG* size, char* buffer, LONG width, LONG height) override;
  HRESULT WriteBitmapBits(double time, LONG width, LONG height, BSTR file) override;
  HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT GetSampleGrabber(ISampleGrabber** grabber) override;
  HRESULT get_FrameRate(double* fps) override;
  HRESULT EnterBitmapGrabMode(double time) override;

 private:
  // Private, so outside code cannot delete the object or place it on the stack; it has to go
  // through Release.
  ~MediaDet() override = default;
  HRESULT NotBuilt(const char* method) const;
  // The current stream, or null when no file is open.
  const MediaStreamFacts* Current() const;

  const LONG gen_id_;
  // The name last given to put_Filename, whether or not it could be opened.
  std::u16string name_;
  bool open_ = false;
  // May hold entries after a failed listing, so test open_ before reading it.
  std::vector<MediaStreamFacts> streams_;
  size_t current_ = 0;
};

}  // namespace winplat::des
