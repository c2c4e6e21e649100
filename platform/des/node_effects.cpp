// Effects and transitions, and the nodes that hold them.
#include "platform/des/timeline_node.h"

namespace winplat::des {

// ---- IAMTimelineEffectable ----

HRESULT Node::EffectInsBefore(IAMTimelineObj* effect, LONG at) {
  // The position is handed to Insert unchanged, together with the one kind of object accepted
  // here.
  return Insert("IAMTimelineEffectable::EffectInsBefore", effect, TIMELINE_MAJOR_TYPE_EFFECT, at);
}

HRESULT Node::EffectGetCount(LONG* count) {
  return Call("IAMTimelineEffectable::EffectGetCount", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(effects.size());
    return S_OK;
  });
}

HRESULT Node::GetEffect(IAMTimelineObj** effect, LONG at) {
  // Indexes the effects list alone; transitions are kept in a list of their own.
  return ChildAt("IAMTimelineEffectable::GetEffect", effects, effect, at);
}

HRESULT Node::EffectSwapPriorities(LONG, LONG) { return NotBuilt("IAMTimelineEffectable::EffectSwapPriorities"); }

// ---- IAMTimelineEffect ----

HRESULT Node::EffectGetPriority(LONG* at) {
  return Call("IAMTimelineEffect::EffectGetPriority", [&]() -> HRESULT {
    if (!at) return E_POINTER;
    // A priority is a place within a parent, so an object that has not been inserted has none to
    // report.
    if (!parent) return E_INVALIDARG;
    *at = priority;
    return S_OK;
  });
}

// ---- IAMTimelineTransable ----

HRESULT Node::TransAdd(IAMTimelineObj* transition) {
  // This interface method takes no position, so -1 is passed where EffectInsBefore passes the
  // caller's index.
  return Insert("IAMTimelineTransable::TransAdd", transition, TIMELINE_MAJOR_TYPE_TRANSITION, -1);
}

HRESULT Node::TransGetCount(LONG* count) {
  return Call("IAMTimelineTransable::TransGetCount", [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(transitions.size());
    return S_OK;
  });
}

HRESULT Node::GetNextTrans(IAMTimelineObj**, REFERENCE_TIME*) { return NotBuilt("IAMTimelineTransable::GetNextTrans"); }
HRESULT Node::GetNextTrans2(IAMTimelineObj**, REFTIME*) { return NotBuilt("IAMTimelineTransable::GetNextTrans2"); }
HRESULT Node::GetTransAtTime(IAMTimelineObj**, REFERENCE_TIME, LONG) {
  return NotBuilt("IAMTimelineTransable::GetTransAtTime");
}
HRESULT Node::GetTransAtTime2(IAMTimelineObj**, REFTIME, LONG) {
  return NotBuilt("IAMTimelineTransable::GetTransAtTime2");
}

// ---- IAMTimelineTrans ----

HRESULT Node::GetCutPoint(REFERENCE_TIME* time) {
  // Until a cut point is set, the middle of the object is returned, measured from its own start
  // and not from the timeline's. With start 20 and stop 50 the answer is 15, not 35. It is worked
  // out at each call, so it follows later changes of start and stop, while a cut point that was
  // set is returned as stored.
  return Call("IAMTimelineTrans::GetCutPoint", [&]() -> HRESULT {
    if (!time) return E_POINTER;
    *time = cut_point ? *cut_point : (stop - start) / 2;
    return S_OK;
  });
}

// Same choice as GetCutPoint, made in 100-nanosecond units and converted last, so both getters
// describe the same point. An unset cut in a two-second transition halves 20000000 to 10000000 and
// gives 1.0.
HRESULT Node::GetCutPoint2(REFTIME* time) {
  return Call("IAMTimelineTrans::GetCutPoint2", [&]() -> HRESULT {
    if (!time) return E_POINTER;
    *time = ReferenceToSeconds(cut_point ? *cut_point : (stop - start) / 2);
    return S_OK;
  });
}

HRESULT Node::SetCutPoint(REFERENCE_TIME time) {
  return Call(
      "IAMTimelineTrans::SetCutPoint",
      [&]() -> HRESULT {
        // Times count from the object's start, so a negative one would lie before it. Zero is
        // allowed, and it differs from an unset cut point, which yields the middle.
        if (time < 0) return E_INVALIDARG;
        cut_point = time;
        return S_OK;
      },
      time);
}

HRESULT Node::SetCutPoint2(REFTIME time) {
  REFERENCE_TIME units = 0;
  // The conversion runs before Call but its failure is reported inside, so a time that cannot be
  // converted still passes through Call with the seconds the caller gave.
  const bool valid = SecondsToReference(time, &units);
  return Call(
      "IAMTimelineTrans::SetCutPoint2",
      [&]() -> HRESULT {
        if (!valid || units < 0) return E_INVALIDARG;
        cut_point = units;
        return S_OK;
      },
      time);
}

HRESULT Node::GetSwapInputs(BOOL* swap) {
  return Call("IAMTimelineTrans::GetSwapInputs", [&]() -> HRESULT {
    if (!swap) return E_POINTER;
    *swap = swap_inputs;
    return S_OK;
  });
}

HRESULT Node::SetSwapInputs(BOOL swap) {
  return Call(
      "IAMTimelineTrans::SetSwapInputs",
      [&] {
        // Any nonzero value is stored as TRUE, so a caller passing -1 reads back 1 from
        // GetSwapInputs.
        swap_inputs = swap ? TRUE : FALSE;
        return S_OK;
      },
      swap);
}

HRESULT Node::GetCutsOnly(BOOL* only) {
  return Call("IAMTimelineTrans::GetCutsOnly", [&]() -> HRESULT {
    if (!only) return E_POINTER;
    *only = cuts_only;
    return S_OK;
  });
}

HRESULT Node::SetCutsOnly(BOOL only) {
  return Call(
      "IAMTimelineTrans::SetCutsOnly",
      [&] {
        // Reduced to TRUE or FALSE in the same way as the swap flag.
        cuts_only = only ? TRUE : FALSE;
        return S_OK;
      },
      only);
}

}  // namespace winplat::des
