// Row bands: the pixel work of one large frame split into bands of rows that the engine's own
// worker threads and the calling thread draw at once. Every band writes only its own rows, so
// the frame comes out the same whatever the number of bands.
//
// Jobs from several threads may run at once (a render under the engine lock beside a pass that
// runs after the lock went back): the workers share themselves among them, and each caller
// draws bands of its own job until none is left.
#pragma once

#include <cstdint>

// The most threads one job uses, the caller's included: set by BandWorkersSet, else by the
// environment's ORV_BAND_WORKERS (1 to 64), else the processor count.
int BandWorkerCount();
// 1 to 64 threads per job from now on; 0 goes back to the environment or processor count.
void BandWorkersSet(int count);

// body(context, begin, end) over [0, count) in bands of at least min_band items (and no more
// bands than BandWorkerCount), on the workers and the calling thread; returns once every band
// is drawn. Fewer than two bands run on the caller alone.
using BandFn = void (*)(void* context, std::int32_t begin, std::int32_t end);
void BandsRun(std::int32_t count, std::int32_t min_band, BandFn body, void* context);

// The least rows of a band of a whole-frame pass over rows of width pixels: together at least
// 64K pixels, so that a band pays for the hand-over to a worker.
inline std::int32_t BandRowsOfWidth(std::int32_t width) {
  const std::int32_t rows = (1 << 16) / (width > 1 ? width : 1);
  return rows > 1 ? rows : 1;
}

template <class Body>
void BandsFor(std::int32_t count, std::int32_t min_band, const Body& body) {
  BandsRun(
      count, min_band,
      [](void* context, std::int32_t begin, std::int32_t end) { (*static_cast<const Body*>(context))(begin, end); },
      const_cast<void*>(static_cast<const void*>(&body)));
}
