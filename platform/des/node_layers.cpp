// Groups, compositions and their layers.
#include <cmath>

#include "platform/des/timeline_node.h"

namespace winplat::des {

namespace {

// A group is itself a composition at the root of its tree, so both kinds are descended into and
// counted alike.
bool IsCompositeKind(TIMELINE_MAJOR_TYPE kind) {
  return kind == TIMELINE_MAJOR_TYPE_COMPOSITE || kind == TIMELINE_MAJOR_TYPE_GROUP;
}

// The layers of the tree below and including node in the order they are composed, keeping
// the compositions and the layers of the type.
void ComposedLayers(Node* node, TIMELINE_MAJOR_TYPE type, std::vector<Node*>* out) {
  // Depth first: the contents of a composition come before the composition itself. For a group
  // holding track A and a composition C with track B, asking for tracks gives A, B, C, group.
  // Asking for compositions gives C, group.
  for (const auto& layer : node->layers) {
    if (IsCompositeKind(layer->kind))
      ComposedLayers(layer.Get(), type, out);
    else if (layer->kind == type)
      out->push_back(layer.Get());
  }
  // The starting node is added last whatever type was asked for, so the list is never empty. The
  // pointers are borrowed from the tree and carry no references.
  out->push_back(node);
}

// Short text for a media type, such as "video 320x240x24" (width, height, bits) or "audio
// 44100x2x16" (rate, channels, bits). A null type is allowed, because SetMediaType uses this for
// its argument even when it refuses it.
std::string MediaTypeText(const AM_MEDIA_TYPE* type) {
  if (!type) return "null";
  std::string text = type->majortype == MEDIATYPE_Video   ? "video"
                     : type->majortype == MEDIATYPE_Audio ? "audio"
                                                          : JournalText(type->majortype);
  // The numbers depend on the format block, not on the major type; without a usable block the text
  // ends after the major type.
  if (const VIDEOINFOHEADER* video = VideoInfoOf(*type)) {
    text += ' ' + std::to_string(video->bmiHeader.biWidth) + 'x' + std::to_string(video->bmiHeader.biHeight) + 'x' +
            std::to_string(video->bmiHeader.biBitCount);
  } else if (const WAVEFORMATEX* wave = WaveFormatOf(*type)) {
    text += ' ' + std::to_string(wave->nSamplesPerSec) + 'x' + std::to_string(wave->nChannels) + 'x' +
            std::to_string(wave->wBitsPerSample);
  }
  return text;
}

// The finiteness test is needed for infinity, which would pass the comparison with zero; NaN, zero
// and negative rates are refused too.
bool ValidRate(double fps) { return std::isfinite(fps) && fps > 0; }

}  // namespace

// ---- IAMTimelineGroup ----

HRESULT Node::GetMediaType(AM_MEDIA_TYPE* type) {
  return Call("IAMTimelineGroup::GetMediaType", [&]() -> HRESULT {
    if (!type) return E_POINTER;
    // The caller gets a format block of its own and must free it with FreeMediaType; the node's
    // block is never handed out.
    return CopyMediaType(type, &media_type);
  });
}

HRESULT Node::SetMediaType(AM_MEDIA_TYPE* type) {
  return Call(
      "IAMTimelineGroup::SetMediaType",
      [&]() -> HRESULT {
        if (!type) return E_POINTER;
        if (type->majortype != MEDIATYPE_Video && type->majortype != MEDIATYPE_Audio) return E_INVALIDARG;
        // CopyMediaType would take a length without a block as an empty format and drop it
        // silently, so this case is refused first.
        if (type->cbFormat != 0 && !type->pbFormat) return E_POINTER;
        // The copy is made before the old type is freed. If memory runs out the node keeps its old
        // type, and a caller's record that shares the node's block is still readable while it is
        // copied.
        AM_MEDIA_TYPE copy;
        const HRESULT hr = CopyMediaType(&copy, type);
        if (FAILED(hr)) return hr;
        FreeMediaType(media_type);
        // Plain assignment moves ownership of the new block to the node, so the local copy must
        // not be freed.
        media_type = copy;
        return S_OK;
      },
      [&] { return MediaTypeText(type); });
}

HRESULT Node::SetOutputFPS(double fps) {
  return Call(
      "IAMTimelineGroup::SetOutputFPS",
      [&]() -> HRESULT {
        if (!ValidRate(fps)) return E_INVALIDARG;
        output_fps = fps;
        return S_OK;
      },
      fps);
}

HRESULT Node::GetOutputFPS(double* fps) {
  return Call("IAMTimelineGroup::GetOutputFPS", [&]() -> HRESULT {
    if (!fps) return E_POINTER;
    *fps = output_fps;
    return S_OK;
  });
}

HRESULT Node::SetPreviewMode(BOOL preview) {
  return Call(
      "IAMTimelineGroup::SetPreviewMode",
      [&] {
        // Stored as TRUE or FALSE, whatever nonzero value came in.
        preview_mode = preview ? TRUE : FALSE;
        return S_OK;
      },
      preview);
}

HRESULT Node::GetPreviewMode(BOOL* preview) {
  return Call("IAMTimelineGroup::GetPreviewMode", [&]() -> HRESULT {
    if (!preview) return E_POINTER;
    *preview = preview_mode;
    return S_OK;
  });
}

HRESULT Node::GetOutputBuffering(int* frames) {
  return Call("IAMTimelineGroup::GetOutputBuffering", [&]() -> HRESULT {
    if (!frames) return E_POINTER;
    *frames = output_buffering;
    return S_OK;
  });
}

HRESULT Node::SetOutputBuffering(int frames) {
  return Call(
      "IAMTimelineGroup::SetOutputBuffering",
      [&]() -> HRESULT {
        // Zero frames is a valid setting; a negative number leaves the old one in place.
        if (frames < 0) return E_INVALIDARG;
        output_buffering = frames;
        return S_OK;
      },
      frames);
}

HRESULT Node::SetTimeline(IAMTimeline*) { return NotBuilt("IAMTimelineGroup::SetTimeline"); }
HRESULT Node::GetTimeline(IAMTimeline**) { return NotBuilt("IAMTimelineGroup::GetTimeline"); }
HRESULT Node::GetPriority(LONG*) { return NotBuilt("IAMTimelineGroup::GetPriority"); }
HRESULT Node::SetGroupName(BSTR) { return NotBuilt("IAMTimelineGroup::SetGroupName"); }
HRESULT Node::GetGroupName(BSTR*) { return NotBuilt("IAMTimelineGroup::GetGroupName"); }
HRESULT Node::SetMediaTypeForVB(LONG) { return NotBuilt("IAMTimelineGroup::SetMediaTypeForVB"); }
HRESULT Node::SetSmartRecompressFormat(LONG*) { return NotBuilt("IAMTimelineGroup::SetSmartRecompressFormat"); }
HRESULT Node::GetSmartRecompressFormat(LONG**) { return NotBuilt("IAMTimelineGroup::GetSmartRecompressFormat"); }
HRESULT Node::IsSmartRecompressFormatSet(BOOL*) { return NotBuilt("IAMTimelineGroup::IsSmartRecompressFormatSet"); }
HRESULT Node::IsRecompressFormatDirty(BOOL*) { return NotBuilt("IAMTimelineGroup::IsRecompressFormatDirty"); }
HRESULT Node::ClearRecompressFormatDirty() { return NotBuilt("IAMTimelineGroup::ClearRecompressFormatDirty"); }
HRESULT Node::SetRecompFormatFromSource(IAMTimelineSrc*) {
  return NotBuilt("IAMTimelineGroup::SetRecompFormatFromSource");
}

// ---- IAMTimelineComp ----

HRESULT Node::VTrackInsBefore(IAMTimelineObj* layer, LONG at) {
  return Insert("IAMTimelineComp::VTrackInsBefore", layer, TIMELINE_MAJOR_TYPE_TRACK, at);
}

HRESULT Node::VTrackGetCount(LONG* count) {
  return Call("IAMTimelineComp::VTrackGetCount", [&]() -> HRESULT {
    // Counts direct children, with a nested composition as one layer; GetCountOfType is the one
    // that looks inside.
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(layers.size());
    return S_OK;
  });
}

HRESULT Node::GetVTrack(IAMTimelineObj** layer, LONG at) {
  return ChildAt("IAMTimelineComp::GetVTrack", layers, layer, at);
}

// Gives two counts from one walk: the layers of the type, and those plus the compositions around
// them. For a group with track A and a composition holding track B, tracks give 2 and 4,
// compositions give 2 and 2.
HRESULT Node::GetCountOfType(LONG* count, LONG* count_with_comps, TIMELINE_MAJOR_TYPE type) {
  return Call(
      "IAMTimelineComp::GetCountOfType",
      [&]() -> HRESULT {
        if (!count || !count_with_comps) return E_POINTER;
        if (type != TIMELINE_MAJOR_TYPE_TRACK && type != TIMELINE_MAJOR_TYPE_COMPOSITE) return E_INVALIDARG;
        std::vector<Node*> composed;
        ComposedLayers(this, type, &composed);
        LONG of_type = 0;
        for (const Node* layer : composed) {
          // A group has a kind of its own, so the plain comparison would miss it when compositions
          // are counted.
          if (layer->kind == type || (type == TIMELINE_MAJOR_TYPE_COMPOSITE && IsCompositeKind(layer->kind))) ++of_type;
        }
        *count = of_type;
        *count_with_comps = static_cast<LONG>(composed.size());
        return S_OK;
      },
      type);
}

HRESULT Node::GetRecursiveLayerOfType(IAMTimelineObj** layer, LONG which, TIMELINE_MAJOR_TYPE type) {
  if (layer) *layer = nullptr;
  return Call(
      "IAMTimelineComp::GetRecursiveLayerOfType",
      [&]() -> HRESULT {
        if (!layer) return E_POINTER;
        if (type != TIMELINE_MAJOR_TYPE_TRACK && type != TIMELINE_MAJOR_TYPE_COMPOSITE) return E_INVALIDARG;
        std::vector<Node*> composed;
        ComposedLayers(this, type, &composed);
        // The index runs over the list with compositions included, so its limit is the second
        // count of GetCountOfType, not the first. The last valid index returns this node itself.
        if (which < 0 || static_cast<size_t>(which) >= composed.size()) return E_INVALIDARG;
        *layer = composed[static_cast<size_t>(which)];
        (*layer)->AddRef();
        return S_OK;
      },
      which, type);
}

HRESULT Node::GetNextVTrack(IAMTimelineObj* layer, IAMTimelineObj** next) {
  if (next) *next = nullptr;
  return Call(
      "IAMTimelineComp::GetNextVTrack",
      [&]() -> HRESULT {
        if (!next) return E_POINTER;
        size_t at = 0;
        // A null layer asks for the first one. Otherwise the search covers direct children, and a
        // layer found deeper in the tree or elsewhere is an invalid argument.
        if (layer) {
          const Node* current = NodeOf(layer);
          while (at < layers.size() && layers[at].Get() != current) ++at;
          if (at == layers.size()) return E_INVALIDARG;
          ++at;
        }
        // Past the last layer, or with no layers at all, the end is reported as S_FALSE with a
        // null result. S_FALSE passes SUCCEEDED, so a loop must compare with S_OK or test the
        // pointer.
        if (at >= layers.size()) return S_FALSE;
        *next = layers[at].Get();
        (*next)->AddRef();
        return S_OK;
      },
      layer);
}

HRESULT Node::VTrackSwapPriorities(LONG, LONG) { return NotBuilt("IAMTimelineComp::VTrackSwapPriorities"); }
HRESULT Node::GetRecursiveLayerOfTypeI(IAMTimelineObj**, LONG*, TIMELINE_MAJOR_TYPE) {
  return NotBuilt("IAMTimelineComp::GetRecursiveLayerOfTypeI");
}

// ---- IAMTimelineVirtualTrack ----

HRESULT Node::TrackGetPriority(LONG* at) {
  return Call("IAMTimelineVirtualTrack::TrackGetPriority", [&]() -> HRESULT {
    if (!at) return E_POINTER;
    // Without a parent there is no layer order for the track to have a place in.
    if (!parent) return E_INVALIDARG;
    *at = priority;
    return S_OK;
  });
}

HRESULT Node::SetTrackDirty() { return NotBuilt("IAMTimelineVirtualTrack::SetTrackDirty"); }

}  // namespace winplat::des
