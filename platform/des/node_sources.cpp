// Tracks and their sources.
#include "platform/des/timeline_node.h"

namespace winplat::des {

// ---- IAMTimelineTrack ----

HRESULT Node::SrcAdd(IAMTimelineObj* source) {
  // Sources are placed by their times and not by an index, so no position is offered to the caller
  // and -1 is passed to Insert.
  return Insert("IAMTimelineTrack::SrcAdd", source, TIMELINE_MAJOR_TYPE_SOURCE, -1);
}

HRESULT Node::GetSourcesCount(LONG* count) {
  return Call("IAMTimelineTrack::GetSourcesCount", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(sources.size());
    return S_OK;
  });
}

HRESULT Node::GetNextSrc(IAMTimelineObj**, REFERENCE_TIME*) { return NotBuilt("IAMTimelineTrack::GetNextSrc"); }
HRESULT Node::GetNextSrc2(IAMTimelineObj**, REFTIME*) { return NotBuilt("IAMTimelineTrack::GetNextSrc2"); }
HRESULT Node::MoveEverythingBy(REFERENCE_TIME, REFERENCE_TIME) {
  return NotBuilt("IAMTimelineTrack::MoveEverythingBy");
}
HRESULT Node::MoveEverythingBy2(REFTIME, REFTIME) { return NotBuilt("IAMTimelineTrack::MoveEverythingBy2"); }
HRESULT Node::AreYouBlank(LONG*) { return NotBuilt("IAMTimelineTrack::AreYouBlank"); }
HRESULT Node::GetSrcAtTime(IAMTimelineObj**, REFERENCE_TIME, LONG) {
  return NotBuilt("IAMTimelineTrack::GetSrcAtTime");
}
HRESULT Node::GetSrcAtTime2(IAMTimelineObj**, REFTIME, LONG) { return NotBuilt("IAMTimelineTrack::GetSrcAtTime2"); }
HRESULT Node::InsertSpace(REFERENCE_TIME, REFERENCE_TIME) { return NotBuilt("IAMTimelineTrack::InsertSpace"); }
HRESULT Node::InsertSpace2(REFTIME, REFTIME) { return NotBuilt("IAMTimelineTrack::InsertSpace2"); }
HRESULT Node::ZeroBetween(REFERENCE_TIME, REFERENCE_TIME) { return NotBuilt("IAMTimelineTrack::ZeroBetween"); }
HRESULT Node::ZeroBetween2(REFTIME, REFTIME) { return NotBuilt("IAMTimelineTrack::ZeroBetween2"); }
HRESULT Node::GetNextSrcEx(IAMTimelineObj*, IAMTimelineObj**) { return NotBuilt("IAMTimelineTrack::GetNextSrcEx"); }

// ---- IAMTimelineSrc ----

HRESULT Node::GetMediaTimes(REFERENCE_TIME* from, REFERENCE_TIME* to) {
  return Call("IAMTimelineSrc::GetMediaTimes", [&]() -> HRESULT {
    // Both pointers are checked before either is written, so a refused call changes neither.
    if (!from || !to) return E_POINTER;
    *from = media_start;
    *to = media_stop;
    return S_OK;
  });
}

// Reads the same stored times as GetMediaTimes and converts them on the way out; the node keeps
// 100-nanosecond units, so 15000000 comes back as 1.5.
HRESULT Node::GetMediaTimes2(REFTIME* from, REFTIME* to) {
  return Call("IAMTimelineSrc::GetMediaTimes2", [&]() -> HRESULT {
    if (!from || !to) return E_POINTER;
    *from = ReferenceToSeconds(media_start);
    *to = ReferenceToSeconds(media_stop);
    return S_OK;
  });
}

// Shared by both setters and called inside their Call, so it makes none itself. Equal times are
// accepted and give an empty range; a stop before the start is refused with both fields unchanged.
// From 5 to 5 passes, from 5 to 4 does not.
HRESULT Node::PutMediaTimes(REFERENCE_TIME from, REFERENCE_TIME to) {
  if (to < from) return E_INVALIDARG;
  media_start = from;
  media_stop = to;
  return S_OK;
}

HRESULT Node::SetMediaTimes(REFERENCE_TIME from, REFERENCE_TIME to) {
  // The range is checked as a pair, which is why the two times are set together and not one by
  // one.
  return Call("IAMTimelineSrc::SetMediaTimes", [&] { return PutMediaTimes(from, to); }, from, to);
}

HRESULT Node::SetMediaTimes2(REFTIME from, REFTIME to) {
  REFERENCE_TIME a = 0, b = 0;
  // If the first time cannot be converted the second is not tried and b stays 0, so a and b may be
  // used only when valid is true. For 1.5 and 2.0 seconds they become 15000000 and 20000000.
  const bool valid = SecondsToReference(from, &a) && SecondsToReference(to, &b);
  // A failed conversion is turned into E_INVALIDARG inside Call, which also receives the caller's
  // seconds rather than the converted units.
  return Call(
      "IAMTimelineSrc::SetMediaTimes2", [&] { return valid ? PutMediaTimes(a, b) : E_INVALIDARG; }, from, to);
}

HRESULT Node::GetMediaName(BSTR* name) {
  // Set to null before Call, so a failure never leaves the caller with an old pointer to free.
  if (name) *name = nullptr;
  return Call("IAMTimelineSrc::GetMediaName", [&]() -> HRESULT {
    if (!name) return E_POINTER;
    *name = BstrFromText(media_name);
    // With the pointer already checked, a null string here can mean just one thing, that the BSTR
    // could not be allocated. On success the caller owns it.
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT Node::SetMediaName(BSTR name) {
  return Call(
      "IAMTimelineSrc::SetMediaName",
      [&] {
        // The name is taken as given: this method does not look for the file or read its length,
        // so a wrong name is not reported here. The media times stay as they were and have to be
        // set separately for a new file.
        media_name = BstrView(name);
        return S_OK;
      },
      name);
}

HRESULT Node::ModifyStopTime(REFERENCE_TIME) { return NotBuilt("IAMTimelineSrc::ModifyStopTime"); }
HRESULT Node::ModifyStopTime2(REFTIME) { return NotBuilt("IAMTimelineSrc::ModifyStopTime2"); }
HRESULT Node::FixMediaTimes(REFERENCE_TIME*, REFERENCE_TIME*) { return NotBuilt("IAMTimelineSrc::FixMediaTimes"); }
HRESULT Node::FixMediaTimes2(REFTIME*, REFTIME*) { return NotBuilt("IAMTimelineSrc::FixMediaTimes2"); }
HRESULT Node::SetMediaLength(REFERENCE_TIME) { return NotBuilt("IAMTimelineSrc::SetMediaLength"); }
HRESULT Node::SetMediaLength2(REFTIME) { return NotBuilt("IAMTimelineSrc::SetMediaLength2"); }
HRESULT Node::GetMediaLength(REFERENCE_TIME*) { return NotBuilt("IAMTimelineSrc::GetMediaLength"); }
HRESULT Node::GetMediaLength2(REFTIME*) { return NotBuilt("IAMTimelineSrc::GetMediaLength2"); }
HRESULT Node::SpliceWithNext(IAMTimelineObj*) { return NotBuilt("IAMTimelineSrc::SpliceWithNext"); }
HRESULT Node::GetStreamNumber(LONG*) { return NotBuilt("IAMTimelineSrc::GetStreamNumber"); }
HRESULT Node::SetStreamNumber(LONG) { return NotBuilt("IAMTimelineSrc::SetStreamNumber"); }
HRESULT Node::IsNormalRate(BOOL*) { return NotBuilt("IAMTimelineSrc::IsNormalRate"); }
HRESULT Node::GetDefaultFPS(double*) { return NotBuilt("IAMTimelineSrc::GetDefaultFPS"); }
HRESULT Node::SetDefaultFPS(double) { return NotBuilt("IAMTimelineSrc::SetDefaultFPS"); }
HRESULT Node::GetStretchMode(int*) { return NotBuilt("IAMTimelineSrc::GetStretchMode"); }
HRESULT Node::SetStretchMode(int) { return NotBuilt("IAMTimelineSrc::SetStretchMode"); }

}  // namespace winplat::des
