/*
 * Copies and frees media types with their format blocks, and gives typed views of those blocks. A
 * successful CopyMediaType must be paired with FreeMediaType.
 */
#include "platform/des/media_type.h"

#include <cstring>

#include "platform/com/task_memory.h"

void FreeMediaType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  type.formattype = GUID_NULL;
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (!target || !source) return E_POINTER;
  *target = *source;
  // The assignment above copied the pointer without taking a reference, so it must not stay.
  target->pUnk = nullptr;
  if (source->cbFormat == 0 || !source->pbFormat) {
    target->cbFormat = 0;
    target->pbFormat = nullptr;
    return S_OK;
  }
  target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
  // Until here the target could still share the source's block; zeroing it on failure keeps a
  // later FreeMediaType from freeing that block.
  if (!target->pbFormat) {
    *target = AM_MEDIA_TYPE{};
    return E_OUTOFMEMORY;
  }
  std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  return S_OK;
}

namespace winplat {

const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& type) {
  // The type, the pointer and the length must all agree before the cast. The result points into
  // the block and dies with it.
  if (type.formattype != FORMAT_VideoInfo || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type) {
  if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

}  // namespace winplat
