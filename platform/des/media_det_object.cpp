/*
 * Answers questions about a media file's streams from a listing taken once, when put_Filename
 * names the file. put_Filename drops the previous file, maps the new name to a file-system path
 * and fills streams_; only full success sets open_. The getters then read that stored listing and
 * do not go back to the file. put_CurrentStream picks the stream that the type, length and frame
 * rate getters describe, so a file must be opened before any of them succeeds.
 */
#include "platform/des/media_det_object.h"

#include <sys/stat.h>

#include "platform/com/guid.h"
#include "platform/des/property_values.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"
#include "platform/win/registry_encoding.h"

namespace winplat::des {

namespace {

// The file-system path of a Windows path given as UTF-16; false when no file can have it.
bool FileSystemPath(std::u16string_view name, std::string* out) {
  std::string utf8, cp1252;
  MappedPath mapped;
  // Each conversion feeds the next, so the order is fixed and the first failure ends the chain.
  // The name has to fit Windows-1252 before it is mapped. The output is written after the last
  // step has succeeded, so a failure leaves it as it was.
  if (name.empty() || !Utf8Of(name, &utf8) || !Utf8ToCp1252(utf8, &cp1252) || !MapPath(cp1252.c_str(), &mapped))
    return false;
  *out = mapped.path;
  return true;
}

}  // namespace

MediaDet::MediaDet(ComServer& server) : ObjectRoot(server), gen_id_(NextObjectNumber()) {}

std::string MediaDet::JournalName() const { return "mediadet#" + std::to_string(gen_id_); }

// Goes through Call like the working methods, under the caller's method name, and yields
// E_NOTIMPL; the arguments of such a method are not touched.
HRESULT MediaDet::NotBuilt(const char* method) const {
  return Call(method, [] { return E_NOTIMPL; });
}

HRESULT MediaDet::QueryInterface(REFIID iid, void** out) {
  return QueryInterfaceFrom({{&IID_IMediaDet, static_cast<IMediaDet*>(this)}}, iid, out);
}

// The pointer leads into streams_, so the next put_Filename invalidates it; use it at once and do
// not store it.
const MediaStreamFacts* MediaDet::Current() const { return open_ ? &streams_[current_] : nullptr; }

HRESULT MediaDet::put_Filename(BSTR name) {
  return Call(
      "IMediaDet::put_Filename",
      [&]() -> HRESULT {
        // The old state goes before anything can fail, so a failed call leaves no file open rather
        // than the previous one. The new name is kept even then, and get_Filename returns it.
        open_ = false;
        streams_.clear();
        current_ = 0;
        name_ = BstrView(name);
        std::string path;
        struct stat st;
        // A name that cannot be mapped and a path that stat cannot find give the same result,
        // Win32 error 2 wrapped as 0x80070002.
        if (!FileSystemPath(name_, &path) || stat(path.c_str(), &st) != 0)
          return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        MediaOpenError error;
        if (!ListMediaStreams(path, &streams_, &error))
          return error == MediaOpenError::kNoMemory ? E_OUTOFMEMORY : VFW_E_INVALIDMEDIATYPE;
        // A listing without streams counts as a failure. This keeps the rule that an open file has
        // at least one stream, which makes index 0 valid for Current().
        if (streams_.empty()) return VFW_E_INVALIDMEDIATYPE;
        open_ = true;
        return S_OK;
      },
      name);
}

HRESULT MediaDet::get_Filename(BSTR* name) {
  // Cleared ahead of Call, so the caller holds null and no stale pointer on every failure.
  if (name) *name = nullptr;
  return Call("IMediaDet::get_Filename", [&]() -> HRESULT {
    if (!name) return E_POINTER;
    *name = BstrFromText(name_);
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT MediaDet::get_OutputStreams(LONG* count) {
  return Call("IMediaDet::get_OutputStreams", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    if (!open_) return E_INVALIDARG;
    *count = static_cast<LONG>(streams_.size());
    return S_OK;
  });
}

HRESULT MediaDet::get_CurrentStream(LONG* stream) {
  return Call("IMediaDet::get_CurrentStream", [&]() -> HRESULT {
    if (!stream) return E_POINTER;
    if (!open_) return E_INVALIDARG;
    *stream = static_cast<LONG>(current_);
    return S_OK;
  });
}

HRESULT MediaDet::put_CurrentStream(LONG stream) {
  return Call(
      "IMediaDet::put_CurrentStream",
      [&]() -> HRESULT {
        // With two streams, 0 and 1 are accepted and -1 and 2 refused. A refused number leaves the
        // current stream as it was.
        if (!open_ || stream < 0 || static_cast<size_t>(stream) >= streams_.size()) return E_INVALIDARG;
        current_ = static_cast<size_t>(stream);
        return S_OK;
      },
      stream);
}

HRESULT MediaDet::get_StreamType(GUID* type) {
  return Call("IMediaDet::get_StreamType", [&]() -> HRESULT {
    if (!type) return E_POINTER;
    // Anything that is not video is reported as audio; there is no third answer.
    if (!Current()) return E_INVALIDARG;
    *type = Current()->video ? MEDIATYPE_Video : MEDIATYPE_Audio;
    return S_OK;
  });
}

HRESULT MediaDet::get_StreamTypeB(BSTR* type) {
  if (type) *type = nullptr;
  return Call("IMediaDet::get_StreamTypeB", [&]() -> HRESULT {
    if (!type) return E_POINTER;
    // Same choice as get_StreamType, but as the GUID's text, widened to UTF-16 in a new BSTR that
    // the caller frees.
    if (!Current()) return E_INVALIDARG;
    *type = BstrFromText(reg::Utf16FromUtf8(GuidText(Current()->video ? MEDIATYPE_Video : MEDIATYPE_Audio)));
    return *type ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT MediaDet::get_StreamLength(double* seconds) {
  return Call("IMediaDet::get_StreamLength", [&]() -> HRESULT {
    if (!seconds) return E_POINTER;
    if (!Current()) return E_INVALIDARG;
    *seconds = Current()->length;
    return S_OK;
  });
}

HRESULT MediaDet::get_FrameRate(double* fps) {
  return Call("IMediaDet::get_FrameRate", [&]() -> HRESULT {
    if (!fps) return E_POINTER;
    // An audio stream has no frame rate and is refused like a missing file. The null test must
    // come first, since the second test dereferences the pointer.
    if (!Current() || !Current()->video) return E_INVALIDARG;
    *fps = Current()->frame_rate;
    return S_OK;
  });
}

HRESULT MediaDet::get_Filter(IUnknown**) { return NotBuilt("IMediaDet::get_Filter"); }
HRESULT MediaDet::put_Filter(IUnknown*) { return NotBuilt("IMediaDet::put_Filter"); }
HRESULT MediaDet::GetBitmapBits(double, LONG*, char*, LONG, LONG) { return NotBuilt("IMediaDet::GetBitmapBits"); }
HRESULT MediaDet::WriteBitmapBits(double, LONG, LONG, BSTR) { return NotBuilt("IMediaDet::WriteBitmapBits"); }
HRESULT MediaDet::get_StreamMediaType(AM_MEDIA_TYPE*) { return NotBuilt("IMediaDet::get_StreamMediaType"); }
HRESULT MediaDet::GetSampleGrabber(ISampleGrabber**) { return NotBuilt("IMediaDet::GetSampleGrabber"); }
HRESULT MediaDet::EnterBitmapGrabMode(double) { return NotBuilt("IMediaDet::EnterBitmapGrabMode"); }

}  // namespace winplat::des
