// Surfaces of the image-transform layer: their formats, locks and pointers, drawing surfaces
// wrapped by the surface factory, and the surface modifier.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/dxt/sample_formats.h"
#include "platform/dxt/surface_factory.h"
#include "platform/dxt/task_manager.h"
#include "platform/dxt/transform_factory.h"

namespace {

using winplat::ComPtr;

// Creates a surface whose pixels start as zero; later tests rely on that to tell untouched pixels
// from written ones.
ComPtr<IDXSurface> Surface(DXSAMPLEFORMATENUM format, ULONG w, ULONG h) {
  ComPtr<IDXSurface> s;
  EXPECT_EQ(winplat::CreateMemorySurface(format, w, h, IID_IDXSurface, s.PutVoid()), S_OK);
  return s;
}

// The returned pointer is the lock: releasing it unlocks the surface. Callers therefore keep it in
// a block of its own or reset it before they lock again. Null bounds lock the whole surface.
ComPtr<IDXARGBReadWritePtr> WriteLock(IDXSurface* s, const DXBNDS* bounds = nullptr) {
  ComPtr<IDXARGBReadWritePtr> p;
  EXPECT_EQ(s->LockSurface(bounds, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, p.PutVoid(), nullptr), S_OK);
  return p;
}

// Hands back the result instead of checking it, since several tests expect the lock to be refused.
HRESULT ReadLock(IDXSurface* s, ComPtr<IDXARGBReadPtr>* p, const DXBNDS* bounds = nullptr) {
  return s->LockSurface(bounds, 0, DXLOCKF_READ, IID_IDXARGBReadPtr, p->PutVoid(), nullptr);
}

// The arguments follow the order in memory: blue, green, red, alpha.
DXSAMPLE Sample(BYTE b, BYTE g, BYTE r, BYTE a) { return DXSAMPLE{DXBASESAMPLE{b, g, r, a}}; }
// Compares the four raw bytes. Taking the common base lets plain and premultiplied samples be
// compared with each other.
bool Same(const DXBASESAMPLE& x, const DXBASESAMPLE& y) { return std::memcmp(&x, &y, 4) == 0; }

// What each format gives back of a sample packed into it, unpacked without and with
// premultiplication.
struct FormatCase {
  DXSAMPLEFORMATENUM format;
  ULONG bytes;
  DXSAMPLE packed;
  DXSAMPLE unpacked;
  DXPMSAMPLE premultiplied;
};

TEST(Surface, EachFormatPacksAndUnpacksItsSamples) {
  const DXSAMPLE half = Sample(200, 100, 51, 128);
  // Red in the first row: 51 × 128 / 255 = 25.6 is stored as 26 and comes back as 26 × 255 / 128 =
  // 51.8, so 52. In 565, blue 200 keeps its top five bits, 25, widened to 25 × 8 + 6 = 206.
  // Formats without alpha give 255 back. With alpha 0 the colour is lost, and unpacking must not
  // divide by it.
  const FormatCase cases[] = {
      // Premultiplying rounds 200 × 128 / 255 = 100.4 to 100; dividing again gives 199.
      {DXPF_PMARGB32, 4, half, Sample(199, 100, 52, 128), DXPMSAMPLE{{100, 50, 26, 128}}},
      {DXPF_ARGB32, 4, half, half, DXPMSAMPLE{{100, 50, 26, 128}}},
      {DXPF_RGB32, 4, half, Sample(200, 100, 51, 255), DXPMSAMPLE{{200, 100, 51, 255}}},
      {DXPF_RGB24, 3, half, Sample(200, 100, 51, 255), DXPMSAMPLE{{200, 100, 51, 255}}},
      // Five, six and five bits, widened by repeating their top bits.
      {DXPF_RGB565, 2, half, Sample(206, 101, 49, 255), DXPMSAMPLE{{206, 101, 49, 255}}},
      {DXPF_PMARGB32, 4, Sample(9, 8, 7, 0), Sample(0, 0, 0, 0), DXPMSAMPLE{{0, 0, 0, 0}}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(winplat::SampleFormatBytes(c.format), c.bytes);
    ComPtr<IDXSurface> s = Surface(c.format, 3, 2);
    {
      // The block ends the write lock; a read lock asked for while it lasts would time out.
      ComPtr<IDXARGBReadWritePtr> w = WriteLock(s.Get());
      // The middle pixel of the second row, so both a wrong pitch and a wrong pixel size would
      // show.
      w->MoveToXY(1, 1);
      w->PackAndMove(&c.packed, 1);
    }
    ComPtr<IDXARGBReadPtr> r;
    ASSERT_EQ(ReadLock(s.Get(), &r), S_OK);
    r->MoveToXY(1, 1);
    DXSAMPLE got{};
    DXPMSAMPLE got_pm{};
    // FALSE leaves the position where it is, so both calls read the same pixel.
    r->Unpack(&got, 1, FALSE);
    r->UnpackPremult(&got_pm, 1, FALSE);
    EXPECT_TRUE(Same(got, c.unpacked));
    EXPECT_TRUE(Same(got_pm, c.premultiplied));
    DXNATIVETYPEINFO info{};
    EXPECT_EQ(r->GetNativeType(&info), c.format);
    // Neither read moved the pointer, so it still stands one row and one pixel past the first
    // byte.
    EXPECT_EQ(info.pCurrentData, info.pFirstByte + info.lPitch + c.bytes);
  }
  // The format is bad too, but the missing output pointer is reported first.
  EXPECT_EQ(winplat::CreateMemorySurface(0x12345, 4, 4, IID_IDXSurface, nullptr), E_POINTER);
  void* none = nullptr;
  EXPECT_EQ(winplat::CreateMemorySurface(0x12345, 4, 4, IID_IDXSurface, &none), E_INVALIDARG);
  EXPECT_EQ(winplat::CreateMemorySurface(DXPF_RGB24, 0, 4, IID_IDXSurface, &none), E_INVALIDARG);
  // 32768 is one more than a signed 16-bit number can hold; a width of 0 is refused in the same
  // way.
  EXPECT_EQ(winplat::CreateMemorySurface(DXPF_RGB24, 32768, 4, IID_IDXSurface, &none), E_INVALIDARG);
}

// A rectangle of the locked area, with padding between rows of samples, and positions that
// stay inside the locked area.
TEST(Surface, RectanglesAndPositionsInsideTheLockedArea) {
  ComPtr<IDXSurface> s = Surface(DXPF_ARGB32, 8, 6);
  // The upper bounds are exclusive: x runs from 2 to 6 and y from 1 to 4.
  const DXBNDS area = winplat::DiscreteBounds(2, 1, 7, 5);  // 5 × 4
  std::vector<DXBASESAMPLE> samples(4 * 6);
  // Alpha 255 marks what was written. Colour alone would not do, as sample 0 is black like an
  // untouched pixel.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = DXBASESAMPLE{BYTE(i), BYTE(i * 2), BYTE(i * 3), 255};
  {
    ComPtr<IDXARGBReadWritePtr> w = WriteLock(s.Get(), &area);
    // The rectangle counts from the locked area's corner, so (1, 1) is (3, 2) on the surface. With
    // 4 samples used and 2 skipped, the rows start at samples 0, 6 and 12.
    const DXPACKEDRECTDESC in{samples.data(), FALSE, RECT{1, 1, 5, 4}, 2};  // rows of 4 and 2 spare
    w->PackRect(&in);
    const DXPACKEDRECTDESC outside{samples.data(), FALSE, RECT{1, 1, 6, 4}, 0};
    w->PackRect(&outside);  // wider than the area: not written
  }
  // This lock covers the whole surface, so the coordinates below are the surface's own.
  ComPtr<IDXARGBReadPtr> r;
  ASSERT_EQ(ReadLock(s.Get(), &r), S_OK);
  DXNATIVETYPEINFO info{};
  r->GetNativeType(&info);
  // Reads the bytes directly, without the pointer's own conversion. It depends on r still holding
  // the lock, as info points into the locked pixels.
  const auto at = [&](int x, int y) {
    DXBASESAMPLE v;
    std::memcpy(&v, info.pFirstByte + y * info.lPitch + 4 * x, 4);
    return v;
  };
  EXPECT_TRUE(Same(at(3, 2), samples[0]));
  EXPECT_TRUE(Same(at(6, 2), samples[3]));
  EXPECT_TRUE(Same(at(3, 3), samples[6]));
  // The third row starts at sample 12, and its fourth pixel is 12 + 3 = 15.
  EXPECT_TRUE(Same(at(6, 4), samples[15]));
  EXPECT_EQ(at(2, 2).Alpha, 0) << "left of the rectangle";
  // The refused rectangle would have covered x 3 to 7 in this row.
  EXPECT_EQ(at(7, 2).Alpha, 0) << "the wider rectangle was not written";

  r->MoveToXY(100, 100);
  DXSAMPLE row[10];
  // The filler 0xEE shows which entries Unpack leaves alone.
  std::memset(row, 0xEE, sizeof row);
  r->Unpack(row, 10, TRUE);
  EXPECT_EQ(row[0].Blue, 0xEE) << "past the row's end nothing is read";
  // Row 2 and three pixels on is (3, 2), where sample 0 lies. Five pixels remain up to x = 7, so
  // entries 0 to 4 are filled and entry 5 keeps its filler.
  r->MoveToRow(2);
  r->Move(3);
  r->Unpack(row, 10, FALSE);
  EXPECT_TRUE(Same(row[0], samples[0]));
  EXPECT_EQ(row[4].Alpha, 0);
  EXPECT_EQ(row[5].Blue, 0xEE) << "at most to the row's end";
}

TEST(Surface, ReadersShareAndAWriterLocksAlone) {
  ComPtr<IDXSurface> s = Surface(DXPF_RGB24, 4, 4);
  ULONG before = 0, after = 0;
  s->GetGenerationId(&before);
  ComPtr<IDXARGBReadPtr> r1, r2;
  ASSERT_EQ(ReadLock(s.Get(), &r1), S_OK);
  ASSERT_EQ(ReadLock(s.Get(), &r2), S_OK);
  ComPtr<IDXARGBReadWritePtr> w;
  // The wait time is 0, so a lock that cannot be had at once reports a timeout.
  EXPECT_EQ(s->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr),
            DXTERR_TIMEOUT);
  EXPECT_EQ(s->LockSurface(nullptr, 0, DXLOCKF_READ, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr), E_NOINTERFACE)
      << "a read lock cannot write";
  ComPtr<IDXARGBReadWritePtr> writable;
  // Asking the read pointer itself for the writing interface must fail too, or a reader could get
  // round the lock.
  EXPECT_EQ(r1.As(&writable), E_NOINTERFACE);
  r1.Reset();
  r2.Reset();
  s->GetGenerationId(&after);
  EXPECT_EQ(after, before) << "reading changes nothing";

  w = WriteLock(s.Get());
  EXPECT_EQ(ReadLock(s.Get(), &r1), DXTERR_TIMEOUT);
  w.Reset();
  s->GetGenerationId(&after);
  // Moves by one although no pixel was written: ending the lock is what counts.
  EXPECT_EQ(after, before + 1) << "a write lock ending moves the generation on";

  // One box reaches x = 5 on a surface 4 wide, the next has no width, and the third is valid in
  // size but of the continuous kind.
  const DXBNDS outside = winplat::DiscreteBounds(2, 2, 5, 3);
  const DXBNDS empty = winplat::DiscreteBounds(2, 2, 2, 3);
  DXBNDS continuous = winplat::DiscreteBounds(0, 0, 1, 1);
  continuous.eType = DXBT_CONTINUOUS;
  // The cast gives all three pointers one type, without which the list's type could not be
  // deduced.
  for (const DXBNDS* b : {&outside, &empty, static_cast<const DXBNDS*>(&continuous)})
    EXPECT_EQ(ReadLock(s.Get(), &r1, b), E_INVALIDARG);
  EXPECT_EQ(s->LockSurface(nullptr, 0, 0x100, IID_IDXARGBReadPtr, r1.PutVoid(), nullptr), E_INVALIDARG);
}

// A drawing surface's pixels seen through a surface: locked while the surface is.
TEST(Surface, DrawingSurfaceWrappedByTheFactory) {
  ComPtr<IDirectDraw> draw;
  ASSERT_EQ(winplat::CreateMemoryDirectDraw(draw.Put()), S_OK);
  DDSURFACEDESC desc{};
  // DirectDraw requires the size to be set before the record is passed in, and dwFlags says which
  // members hold values.
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = 5;
  desc.dwHeight = 3;
  ASSERT_TRUE(winplat::PixelFormatOf(DXPF_RGB565, &desc.ddpfPixelFormat));
  ComPtr<IDirectDrawSurface> drawn;
  ASSERT_EQ(draw->CreateSurface(&desc, drawn.Put(), nullptr), S_OK);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(drawn->Lock(nullptr, &locked, 0, nullptr), S_OK);
  // Two rows down and four pixels of 2 bytes along. The low byte of a 565 pixel holds the five
  // blue bits, so 0x1F sets them all.
  static_cast<BYTE*>(locked.lpSurface)[locked.lPitch * 2 + 2 * 4] = 0x1F;  // pixel (4, 2): full blue
  ASSERT_EQ(drawn->Unlock(nullptr), S_OK);
  EXPECT_EQ(drawn->Unlock(nullptr), DDERR_NOTLOCKED);

  ComPtr<IDXSurfaceFactory> factory;
  ASSERT_EQ(winplat::CreateSurfaceFactory(factory.Put()), S_OK);
  ComPtr<IDXSurface> s;
  // With no format given, the wrapper takes the drawing surface's own.
  ASSERT_EQ(factory->CreateFromDDSurface(drawn.Get(), nullptr, 0, nullptr, IID_IDXSurface, s.PutVoid()), S_OK);
  DXSAMPLEFORMATENUM format = 0;
  DXBNDS bounds{};
  ASSERT_EQ(s->GetPixelFormat(nullptr, &format), S_OK);
  ASSERT_EQ(s->GetBounds(&bounds), S_OK);
  EXPECT_EQ(format, DXPF_RGB565);
  EXPECT_EQ(bounds.u.D[DXB_X].Max, 5);
  EXPECT_EQ(bounds.u.D[DXB_Y].Max, 3);
  {
    ComPtr<IDXARGBReadPtr> r;
    ASSERT_EQ(ReadLock(s.Get(), &r), S_OK);
    EXPECT_EQ(drawn->Lock(nullptr, &locked, 0, nullptr), DDERR_SURFACEBUSY) << "locked through the surface";
    r->MoveToXY(4, 2);
    DXSAMPLE blue{};
    r->Unpack(&blue, 1, FALSE);
    // Five set bits widen to 31 × 8 + 7 = 255.
    EXPECT_TRUE(Same(blue, Sample(255, 0, 0, 255)));
  }
  // Succeeds because the block above released the read lock, and the drawing surface's lock with
  // it.
  ASSERT_EQ(drawn->Lock(nullptr, &locked, 0, nullptr), S_OK);
  drawn->Unlock(nullptr);

  void* out = nullptr;
  // A null pointer means the surface's own format, but a pointer to GUID_NULL names a format that
  // does not exist.
  GUID format_id = GUID_NULL;
  EXPECT_EQ(factory->CreateFromDDSurface(drawn.Get(), &format_id, 0, nullptr, IID_IDXSurface, &out), E_INVALIDARG);
  // The colour masks still describe 16-bit pixels, so a depth of 8 no longer fits them.
  desc.ddpfPixelFormat.dwRGBBitCount = 8;
  EXPECT_EQ(draw->CreateSurface(&desc, drawn.Put(), nullptr), DDERR_INVALIDPIXELFORMAT);
}

// The modifier presents its foreground at an origin inside bounds of its own, with transparent
// black around it, and cannot be written.
TEST(Surface, ModifierPlacesItsForegroundInItsBounds) {
  // The block that follows releases its COM pointers before CoUninitialize runs at the end.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    ComPtr<IDXSurface> small = Surface(DXPF_RGB24, 2, 2);
    {
      ComPtr<IDXARGBReadWritePtr> w = WriteLock(small.Get());
      const DXSAMPLE four[] = {Sample(1, 2, 3, 255), Sample(4, 5, 6, 255), Sample(7, 8, 9, 255),
                               Sample(10, 11, 12, 255)};
      const DXPACKEDRECTDESC all{const_cast<DXSAMPLE*>(four), FALSE, RECT{0, 0, 2, 2}, 0};
      w->PackRect(&all);
    }
    ComPtr<IDXSurfaceModifier> modifier;
    ASSERT_EQ(CoCreateInstance(CLSID_DXSurfaceModifier, nullptr, CLSCTX_INPROC_SERVER, IID_IDXSurfaceModifier,
                               modifier.PutVoid()),
              S_OK);
    // With its corner at (1, 2), the 2 × 2 foreground covers x 1 to 2 and y 2 to 3 of the 4 × 5
    // bounds.
    const POINT origin{1, 2};
    ASSERT_EQ(modifier->SetForeground(small.Get(), FALSE, &origin), S_OK);
    const DXBNDS bounds = winplat::DiscreteBounds(0, 0, 4, 5);
    ASSERT_EQ(modifier->SetBounds(&bounds), S_OK);
    EXPECT_EQ(modifier->SetForeground(small.Get(), TRUE, &origin), E_NOTIMPL);
    ComPtr<IDXSurface> presented;
    ASSERT_EQ(modifier.As(&presented), S_OK);
    DXSAMPLEFORMATENUM format = 0;
    presented->GetPixelFormat(nullptr, &format);
    // The foreground has no alpha, but the transparent border needs it, so the modifier presents
    // premultiplied pixels.
    EXPECT_EQ(format, DXPF_PMARGB32);
    ComPtr<IDXARGBReadPtr> r;
    ASSERT_EQ(ReadLock(presented.Get(), &r), S_OK);
    std::vector<DXPMSAMPLE> seen(20);
    const DXPACKEDRECTDESC all{seen.data(), TRUE, RECT{0, 0, 4, 5}, 0};
    r->UnpackRect(&all);
    // The index is y × 4 + x: row 2, column 1 shows the foreground's first pixel and row 3, column
    // 2 its last.
    EXPECT_TRUE(Same(seen[2 * 4 + 1], Sample(1, 2, 3, 255)));
    EXPECT_TRUE(Same(seen[3 * 4 + 2], Sample(10, 11, 12, 255)));
    // These are the top left corner, the pixels just left and right of the foreground, and one
    // below it.
    for (int i : {0, 2 * 4, 2 * 4 + 3, 4 * 4 + 1}) EXPECT_TRUE(Same(seen[i], Sample(0, 0, 0, 0))) << i;
    ComPtr<IDXSurfaceModifier> owner;
    // The lock leads back to the modifier, not to the foreground it reads from.
    EXPECT_EQ(r->GetSurface(IID_IDXSurfaceModifier, owner.PutVoid()), S_OK);
    EXPECT_EQ(owner.Get(), modifier.Get());
    // Released first, so the refusal below cannot come from a reader still holding the surface.
    r.Reset();
    ComPtr<IDXARGBReadWritePtr> w;
    EXPECT_EQ(presented->LockSurface(nullptr, 0, DXLOCKF_READWRITE, IID_IDXARGBReadWritePtr, w.PutVoid(), nullptr),
              E_ACCESSDENIED);

    ULONG before = 0, after = 0;
    presented->GetGenerationId(&before);
    // Takes a write lock on the foreground and drops it at once, which is enough to move its
    // generation on.
    WriteLock(small.Get()).Reset();
    presented->GetGenerationId(&after);
    EXPECT_GT(after, before) << "a change of the foreground changes the modifier";
  }
  CoUninitialize();
}

TEST(TransformFactory, OffersItsThreeServicesAndTakesOthers) {
  ComPtr<IDXTransformFactory> factory;
  // The 3 is the number of processors that the factory's task manager reports below.
  ASSERT_EQ(winplat::CreateTransformFactory(3, factory.Put()), S_OK);
  ComPtr<IDXSurfaceFactory> surfaces;
  ComPtr<IDXTaskManager> tasks;
  ComPtr<IDirectDraw> draw;
  ComPtr<IUnknown> mesh;
  EXPECT_EQ(factory->QueryService(SID_SDXSurfaceFactory, IID_IDXSurfaceFactory, surfaces.PutVoid()), S_OK);
  EXPECT_EQ(factory->QueryService(SID_SDXTaskManager, IID_IDXTaskManager, tasks.PutVoid()), S_OK);
  EXPECT_EQ(factory->QueryService(SID_SDirectDraw, IID_IDirectDraw, draw.PutVoid()), S_OK);
  // Initially there is nothing behind this service; the end of the test sets it.
  EXPECT_EQ(factory->QueryService(SID_SDirect3DRM, IID_IDirect3DRM3, mesh.PutVoid()), E_NOINTERFACE);
  ULONG processors = 0;
  tasks->QueryNumProcessors(&processors);
  EXPECT_EQ(processors, 3u);

  // Setting null takes the service away, so the query that succeeded above now fails.
  EXPECT_EQ(factory->SetService(SID_SDirectDraw, nullptr, FALSE), S_OK);
  EXPECT_EQ(factory->QueryService(SID_SDirectDraw, IID_IDirectDraw, draw.PutVoid()), E_NOINTERFACE);
  // The factory takes an object unrelated to the service's name, and the query then asks that
  // object for an interface it does have.
  EXPECT_EQ(factory->SetService(SID_SDirect3DRM, surfaces.Get(), FALSE), S_OK);
  EXPECT_EQ(factory->QueryService(SID_SDirect3DRM, IID_IDXSurfaceFactory, mesh.PutVoid()), S_OK);
}

}  // namespace
