// The layer compiler: the frames of sequences, the ops it compiles for each kind of layer
// and geometry, the video input op with its cache key, and the pictures the layers render.
#include "engine/core/render/layer_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/catalogue/graphics_file_check.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/programs/picture_ops.h"
#include "engine/core/programs/quad_map.h"
#include "engine/core/programs/render_cache.h"
#include "engine/core/render/image_load.h"
#include "engine/core/render/render_fixture.h"
#include "engine/core/render/video_input_op.h"

namespace {

// ---- Sequence frames -----------------------------------------------------------------------

TEST(SequenceFrames, PlayModesLoopsAndStillFrames) {
  // One expected result: the frame number, counted from 1, that a play mode shows at a 16-bit
  // progress.
  struct Case {
    std::uint8_t mode;
    std::uint16_t progress;
    std::uint32_t frame;
  };
  // The forward rows fit 1 + (progress x count >> 16): 32768 x 10 >> 16 is 5, so frame 6, and
  // 65535 gives 9, so frame 10. Ping-pong turns round at the middle, which is why 32768 already
  // shows its last frame and 65535 is back at the first.
  const Case ten[] = {
      {PLAY_FORWARD, 0, 1},      {PLAY_FORWARD, 32768, 6},  {PLAY_FORWARD, 65535, 10},
      {PLAY_PINGPONG, 0, 1},     {PLAY_PINGPONG, 32768, 10}, {PLAY_PINGPONG, 65535, 1},
      {PLAY_BACKWARD, 0, 10},    {PLAY_BACKWARD, 65535, 1}, {PLAY_PONGPING, 0, 10},
      {PLAY_PONGPING, 32768, 1}, {PLAY_PONGPING, 65535, 10}, {7, 32768, 6},  // modes 4-7 play forward
  };
  for (const Case& c : ten)
    EXPECT_EQ(SequenceFrame(c.progress, 10, c.mode), c.frame) << int(c.mode) << " at " << c.progress;

  // The position is progress times loops, kept to 16 bits: 32768 x 2 = 65536 wraps to 0.
  EXPECT_EQ(SequencePosition(32768, 2, 0), 0);      // two loops wrap halfway back to the start
  EXPECT_EQ(SequenceFrame(SequencePosition(32768, 2, 0), 10, PLAY_FORWARD), 1u);
  // A loop count of 0 plays once, the same as 1.
  EXPECT_EQ(SequencePosition(1000, 0, 0), 1000);
  EXPECT_EQ(SequencePosition(1000, 3, 0), 3000);
  // Still frames swap the progress for the halfway point, 32768, before the loops are applied. Two
  // loops wrap that to 0, while three give 98304, which wraps back to 32768.
  EXPECT_EQ(SequencePosition(1000, 2, RENDER_STILL_FRAMES), 0);
  EXPECT_EQ(SequencePosition(1000, 1, RENDER_STILL_FRAMES), 32768);
  EXPECT_EQ(SequencePosition(1000, 0, RENDER_STILL_FRAMES), 32768);
  EXPECT_EQ(SequencePosition(1000, 3, RENDER_STILL_FRAMES), 32768);

  // Single pictures show their only frame; sequences of any length stay within 1..count.
  for (std::uint32_t n : {0u, 1u}) EXPECT_EQ(SequenceFrame(40000, n, PLAY_PINGPONG), 1u);
  // From 100000 frames on, progress x count no longer fits 32 bits (65535 x 100000 is about 6.5
  // billion), so these counts catch a product that is cut short. Mode and progress run through
  // their edge values for each count.
  for (std::uint32_t n : {2u, 65536u, 100000u, 0xFFFFFFFFu})
    for (std::uint8_t mode = 0; mode < 8; ++mode)
      for (std::uint16_t f : {0, 1, 32767, 32768, 65534, 65535}) {
        const std::uint32_t frame = SequenceFrame(f, n, mode);
        EXPECT_GE(frame, 1u);
        EXPECT_LE(frame, n);
      }
  // With more frames than progress steps the last frame is out of reach: 65535 x 100000 >> 16 is
  // 99998, plus 1. Backward play mirrors the progress first, so it starts at 99999 and not at
  // 100000.
  EXPECT_EQ(SequenceFrame(65535, 100000, PLAY_FORWARD), 99999u);
  EXPECT_EQ(SequenceFrame(0, 100000, PLAY_BACKWARD), 99999u);
}

// ---- Compiled ops --------------------------------------------------------------------------

struct Op {
  std::uint32_t id;
  // The bytes after the op's 8-byte header, copied so that they stay valid when the slot is
  // compiled again.
  std::vector<std::uint8_t> args;
};

// Walks a program's bytes op by op. Each op starts with two 32-bit words, its length and its id,
// and the length counts those 8 header bytes too.
std::vector<Op> Ops(const std::uint8_t* p, std::uint32_t length) {
  std::vector<Op> ops;
  std::uint32_t at = 0;
  // A header is read only when all 8 of its bytes lie inside the program.
  while (at + 8 <= length) {
    std::uint32_t len, id;
    std::memcpy(&len, p + at, 4);
    std::memcpy(&id, p + at + 4, 4);
    // A length below 8 would put the end of the arguments before their start, and a length of 0
    // would keep the loop on the same op for ever.
    if (len < 8) break;
    ops.push_back({id, std::vector<std::uint8_t>(p + at + 8, p + at + len)});
    at += len;
  }
  return ops;
}
std::vector<Op> Ops(const RenderProgram* program) { return Ops(program->begin, program->length); }

std::vector<std::uint32_t> Ids(const std::vector<Op>& ops) {
  std::vector<std::uint32_t> ids;
  for (const Op& op : ops) ids.push_back(op.id);
  return ids;
}

// Reads an op's arguments as a plain record. The smaller of the two sizes is copied, so fields the
// op doesn't carry stay 0; Record must be a type that can be copied byte by byte.
template <class Record>
Record As(const Op& op) {
  Record r{};
  std::memcpy(&r, op.args.data(), std::min(sizeof r, op.args.size()));
  return r;
}

// A layer with nothing set but its kind and the default keyframes at both ends. Tests change
// single fields from here, and the first geometry case shows that these defaults need no more than
// a plain scale.
FxLayer Layer(std::uint8_t kind) {
  FxLayer l{};
  l.kind = kind;
  FxKeyframeSetDefaults(&l.start);
  FxKeyframeSetDefaults(&l.end);
  return l;
}

// Holds one layer slot and compiles into it again and again, with synthetic inputs standing for
// the host. Each compile replaces the programs that the checks read from the slot, so ops have to
// be read before the next one.
class LayerCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    inputs_.a = Pattern(64, 48, 1);
    inputs_.b = Pattern(64, 48, 2);
    request_.context = &inputs_;
    request_.input = HostInputs::Pull;
    // The source number and the generation end up in the video op's arguments. The source must not
    // be 0 here, since 0 means outside a chain and turns video caching off.
    request_.source = 77;
    request_.generation = 5;
    // The slot keeps a pointer, so a test can change request_ between compiles without binding it
    // again.
    slot_.request = &request_;
  }
  void TearDown() override { LayerSlotFree(&slot_); }

  // Compiles at scale 1 and returns 1 on success, 0 on failure. A colour of 0 compiles the layer
  // as a mask, and a geometry of 0 leaves the keyframes out.
  int Compile(const FxLayer& layer, std::int32_t w, std::int32_t h, std::uint16_t progress = 0,
              std::uint32_t flags = 0, int colour = 1, int geometry = 1) {
    return LayerCompile(&slot_, &layer, w, h, 1.0f, colour, geometry, {progress, flags});
  }
  // The layer program's ops after its sub-program, and the source ops.
  std::vector<std::uint32_t> LayerIds() {
    std::vector<Op> ops = Ops(slot_.layer);
    EXPECT_FALSE(ops.empty());
    // The layer program draws on the source program's picture, so the op that runs the sub-program
    // has to come first. The expected lists therefore all begin with it.
    EXPECT_EQ(ops.front().id, RENDER_OP_SUB_PROGRAM);
    return Ids(ops);
  }

  HostInputs inputs_;
  RenderRequest request_{};
  LayerSlot slot_{};
};

TEST_F(LayerCompiler, GeometryChoosesTheOps) {
  const std::uint32_t SUB = RENDER_OP_SUB_PROGRAM, FIX = RENDER_OP_EDGE_FIX, INV = RENDER_OP_INVERT,
                      TIL = RENDER_OP_TILES, SCA = RENDER_OP_SCALE, MAP = RENDER_OP_QUAD_MAP;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(FxLayer&);
    std::int32_t w, h;
    std::vector<std::uint32_t> ops;
  };
  // Tiles and flips need the tiles op, and a border is cut by it only when tiles are set. A border
  // without tiles, a move or a shifted corner needs the quad map, which then takes the place of
  // the plain scale.
  const Case cases[] = {
      {"default keyframes: a plain scale", [](FxLayer&) {}, 200, 150, {SUB, FIX, SCA}},
      {"small layers skip the edge fix", [](FxLayer&) {}, 100, 150, {SUB, SCA}},
      {"inverse", [](FxLayer& l) { l.extras = EXTRAS_INVERSE; }, 64, 48, {SUB, INV, SCA}},
      {"border with tiles: cut by the tiles", [](FxLayer& l) {
         l.start.border_x = l.start.border_y = 6554;
         l.start.tiles_x = l.start.tiles_y = 2;
       }, 64, 48, {SUB, TIL, SCA}},
      {"border alone: a soft edge", [](FxLayer& l) { l.start.border_x = l.start.border_y = 6554; }, 64, 48,
       {SUB, MAP}},
      {"flip alone", [](FxLayer& l) { l.start.flip = FLIP_H; }, 64, 48, {SUB, TIL, SCA}},
      {"flip and border", [](FxLayer& l) {
         l.start.flip = FLIP_V;
         l.start.border_y = 100;
       }, 64, 48, {SUB, TIL, MAP}},
      {"moved", [](FxLayer& l) { l.end.move_x = 100; }, 64, 48, {SUB, MAP}},
      {"corner", [](FxLayer& l) { l.end.vertex[VERTEX_DB].y = 1000; }, 64, 48, {SUB, MAP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxLayer l = Layer(LAYER_VIDEO_A);
    c.change(l);
    // Compiled at the last progress so that changes to the end keyframe count. At progress 0 the
    // moved and corner cases would still look like defaults.
    ASSERT_EQ(Compile(l, c.w, c.h, 65535), 1);
    EXPECT_EQ(LayerIds(), c.ops);
  }
}

TEST_F(LayerCompiler, OpArguments) {
  FxLayer l = Layer(LAYER_VIDEO_A);
  l.start.border_x = l.start.border_y = 6554;
  l.start.tiles_x = 2;
  l.start.tiles_y = 3;
  l.start.flip = FLIP_H | TILESFLIP_H | TILESFLIP_V;
  ASSERT_EQ(Compile(l, 64, 48), 1);
  // Index 0 is the sub-program op. The layer is too small for the edge fix, so index 1 is the
  // first op of its own.
  const TilesOp tiles = As<TilesOp>(Ops(slot_.layer)[1]);
  EXPECT_EQ(tiles.left, 6554);
  EXPECT_EQ(tiles.bottom, 6554);
  EXPECT_EQ(tiles.across, 2);
  EXPECT_EQ(tiles.down, 3);
  EXPECT_EQ(tiles.flip, FLIP_H);
  // The tile flips are kept apart from the flip of the whole layer: the horizontal one becomes the
  // column toggle 1, the vertical one the row toggle 2.
  EXPECT_EQ(tiles.column_toggle, 1);
  EXPECT_EQ(tiles.row_toggle, 2);

  // Without tiles the border is the quad map's soft edge; moved corners subdivide; the fill
  // follows EXTRAS; draft picks the draft kernels.
  l = Layer(LAYER_VIDEO_A);
  l.start.border_x = 6554;
  l.start.vertex[VERTEX_DD].x = 500;
  l.extras = EXTRAS_BACKGROUND_FILL_WHITE;
  ASSERT_EQ(Compile(l, 64, 48), 1);
  QuadMapOp map = As<QuadMapOp>(Ops(slot_.layer)[1]);
  EXPECT_EQ(map.kernel, QUAD_KERNEL_FULL);
  EXPECT_EQ(map.soft_x, 6554);
  EXPECT_TRUE(map.flags & QUAD_SOFT_BORDER);
  EXPECT_TRUE(map.flags & QUAD_SUBDIVIDE);
  EXPECT_TRUE(map.flags & QUAD_FILL);
  EXPECT_EQ(map.fill_colour, 0xFFFFFFFFu);
  // With the corner back in place only the border still calls for the quad map, so the subdivide
  // flag has to go while the op stays.
  l.start.vertex[VERTEX_DD].x = 0;
  l.extras = EXTRAS_BACKGROUND_FILL_BLACK;
  ASSERT_EQ(Compile(l, 64, 48, 0, RENDER_DRAFT), 1);
  map = As<QuadMapOp>(Ops(slot_.layer)[1]);
  EXPECT_EQ(map.kernel, QUAD_KERNEL_DRAFT);
  EXPECT_FALSE(map.flags & QUAD_SUBDIVIDE);
  // Black is the colour 0, so only the flag tells a black fill from no fill at all.
  EXPECT_TRUE(map.flags & QUAD_FILL);
  EXPECT_EQ(map.fill_colour, 0u);

  // Masks invert their one plane; colour layers all four.
  l = Layer(LAYER_VIDEO_A);
  l.extras = EXTRAS_INVERSE;
  ASSERT_EQ(Compile(l, 64, 48, 0, 0, 0), 1);
  EXPECT_EQ(As<InvertOp>(Ops(slot_.layer)[1]).planes, PLANE_ALPHA);
  ASSERT_EQ(Compile(l, 64, 48), 1);
  EXPECT_EQ(As<InvertOp>(Ops(slot_.layer)[1]).planes, PLANES_ALL);

  // Without geometry the keyframes are not looked at.
  l.end.rotation = 5000;
  ASSERT_EQ(Compile(l, 64, 48, 40000, RENDER_DRAFT, 1, 0), 1);
  const std::vector<Op> ops = Ops(slot_.layer);
  // The rotation would call for a quad map if the keyframes were read; ending in a plain scale
  // shows that they weren't. Looking at the last op leaves open which ops come before it.
  ASSERT_EQ(ops.back().id, RENDER_OP_SCALE);
  EXPECT_EQ(As<ScaleOp>(ops.back()).kernel, SCALE_KERNEL_DRAFT);
}

TEST_F(LayerCompiler, SourcesOfEachKind) {
  // NONE: black colour or a full mask.
  FxLayer none = Layer(LAYER_NONE);
  ASSERT_EQ(Compile(none, 64, 48), 1);
  std::vector<Op> src = Ops(slot_.source);
  ASSERT_EQ(Ids(src), (std::vector<std::uint32_t>{RENDER_OP_NEW_PICTURE, RENDER_OP_FILL}));
  // Only the lowest byte is set, which leaves the colours at 0.
  EXPECT_EQ(As<FillOp>(src[1]).colour, 255u);
  ASSERT_EQ(Compile(none, 64, 48, 0, 0, 0), 1);
  EXPECT_EQ(Ids(Ops(slot_.source)), (std::vector<std::uint32_t>{RENDER_OP_NEW_GREY_PICTURE, RENDER_OP_FILL}));

  // Video: asks the frame count, follows the progress when there is more than one frame.
  FxLayer video = Layer(LAYER_VIDEO_B);
  inputs_.frame_count = 100;
  ASSERT_EQ(Compile(video, 64, 48, 1234), 1);
  EXPECT_EQ(inputs_.count_queries, 1);
  src = Ops(slot_.source);
  ASSERT_EQ(Ids(src), std::vector<std::uint32_t>{RENDER_OP_VIDEO_INPUT});
  VideoInputArgs v = As<VideoInputArgs>(src[0]);
  EXPECT_EQ(v.source, 77u);
  EXPECT_EQ(v.generation, 5u);
  EXPECT_EQ(v.position, 1234);
  EXPECT_EQ(v.input, INPUT_B);
  inputs_.frame_count = 1;
  ASSERT_EQ(Compile(video, 64, 48, 1234, RENDER_B_FROM_A), 1);
  v = As<VideoInputArgs>(Ops(slot_.source)[0]);
  // With a single frame the progress of 1234 is dropped for the fixed middle position. The flag
  // also sends this B layer to input A.
  EXPECT_EQ(v.position, 0x8000);
  EXPECT_EQ(v.input, INPUT_A);
  inputs_.frame_count = 100;
  ASSERT_EQ(Compile(video, 64, 48, 1234, RENDER_NO_FRAME_COUNT), 1);
  // Still 2, one for each of the two compiles before: with this flag the host isn't asked. The
  // count is then unknown, so the position is the middle one although the input has 100 frames.
  EXPECT_EQ(inputs_.count_queries, 2);
  EXPECT_EQ(As<VideoInputArgs>(Ops(slot_.source)[0]).position, 0x8000);

  // A video mask ends with the luminance op; the small preview scales sources to 200 x 160.
  ASSERT_EQ(Compile(video, 64, 48, 0, RENDER_SMALL_PREVIEW, 0), 1);
  src = Ops(slot_.source);
  ASSERT_EQ(Ids(src), (std::vector<std::uint32_t>{RENDER_OP_VIDEO_INPUT, RENDER_OP_LUMINANCE, RENDER_OP_SCALE}));
  // Scale targets are in 1/65536 of a pixel, so a width of 200 is stored as 200 x 65536.
  EXPECT_EQ(As<ScaleOp>(src[2]).dst_x1, 200 * 65536);

  // No callback: nothing to fetch, and the run yields nothing.
  slot_.request = nullptr;
  ASSERT_EQ(Compile(video, 64, 48), 1);
  EXPECT_TRUE(Ops(slot_.source).empty());
  EXPECT_EQ(LayerRender(&slot_, &video, 64, 48, 1.0f, {0, 0}), nullptr);
}

TEST_F(LayerCompiler, FileLayersWithoutUsableEntries) {
  PictureFiles files;
  // An entry id the catalogue does not know, or none at all: an empty layer.
  for (CatalogueEntryId id : {0u, 0x7FFFFFF0u})
    for (std::uint8_t kind : {LAYER_FILE, LAYER_DIR}) {
      FxLayer l = Layer(kind);
      l.entry = id;
      ASSERT_EQ(Compile(l, 32, 24), 1);
      EXPECT_EQ(Ids(Ops(slot_.source)), (std::vector<std::uint32_t>{RENDER_OP_NEW_PICTURE, RENDER_OP_FILL}));
      Picture* p = LayerRender(&slot_, &l, 32, 24, 1.0f, {0, 0});
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->planes[PLANE_INDEX_RED][0], 0);
      // Each picture a render returns is held until it is handed back to the slot it came from.
      LayerSlotReleasePicture(&slot_, p);
    }
  // An entry whose name is empty cannot be compiled.
  if (CatalogueEntry* empty = CatalogueFile("")) {
    FxLayer l = Layer(LAYER_FILE);
    l.entry = CatalogueEntryIdOf(empty);
    EXPECT_EQ(Compile(l, 32, 24), 0);
    EXPECT_EQ(LayerRender(&slot_, &l, 32, 24, 1.0f, {0, 0}), nullptr);
  }
  // A name that is not found compiles, and its run yields nothing.
  FxLayer missing = Layer(LAYER_FILE);
  missing.entry = files.Missing("nothing.ppm");
  ASSERT_NE(missing.entry, 0u);
  ASSERT_EQ(Compile(missing, 32, 24), 1);
  // The name is looked up when the op runs, not when it is compiled, so a missing file shows up
  // only as a null picture.
  EXPECT_EQ(Ids(Ops(slot_.source)), std::vector<std::uint32_t>{RENDER_OP_IMAGE_LOAD});
  EXPECT_EQ(LayerRender(&slot_, &missing, 32, 24, 1.0f, {0, 0}), nullptr);
}

TEST_F(LayerCompiler, CacheBinding) {
  RenderCache* cache = EngineCache();
  ASSERT_NE(cache, nullptr);
  PictureFiles files;
  FxLayer file = Layer(LAYER_FILE);
  file.entry = files.Colour("still", Uniform(16, 16, {1, 2, 3}));
  FxLayer video = Layer(LAYER_VIDEO_A);
  struct Case {
    const char* what;
    const FxLayer* layer;
    std::uint32_t flags;
    std::uint32_t source;
    bool source_cached, layer_cached;
  };
  // A layer can be cached only if its source is. Files always qualify, video only with its flag
  // and a source number other than 0. A draft small preview keeps the cached source but not the
  // finished layer.
  const Case cases[] = {
      {"file", &file, 0, 77, true, true},
      {"file, draft small preview", &file, RENDER_DRAFT | RENDER_SMALL_PREVIEW, 77, true, false},
      {"file, small preview", &file, RENDER_SMALL_PREVIEW, 77, true, true},
      {"video", &video, 0, 77, false, false},
      {"video, cached", &video, RENDER_CACHE_VIDEO, 77, true, true},
      {"video, cached, outside a chain", &video, RENDER_CACHE_VIDEO, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    request_.source = c.source;
    ASSERT_EQ(Compile(*c.layer, 32, 24, 0, c.flags), 1);
    EXPECT_EQ(slot_.source->cache, c.source_cached ? cache : nullptr);
    EXPECT_EQ(slot_.layer->cache, c.layer_cached ? cache : nullptr);
  }
}

// ---- Rendered layers -----------------------------------------------------------------------

TEST_F(LayerCompiler, RenderedPictures) {
  // A video layer at its own size comes through unchanged.
  FxLayer video = Layer(LAYER_VIDEO_A);
  // At 64 x 48 there is no edge fix, and the scale is one to one, so the result can be compared
  // byte for byte.
  Picture* p = LayerRender(&slot_, &video, 64, 48, 1.0f, {0, 0});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Frame::Of(p), inputs_.a);
  LayerSlotReleasePicture(&slot_, p);

  // The mask of it is its luminance.
  p = LayerRenderMask(&slot_, &video, 64, 48, 1.0f, {0, 0});
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->planes[PLANE_INDEX_ALPHA], nullptr);
  const Rgb c = inputs_.a.rgb(10, 20);
  // The weights 2, 5 and 1 add up to 8, so the shift by 3 keeps the full range: white gives 8 x
  // 255 >> 3 = 255.
  EXPECT_EQ(*PictureAt(p, 0, 10, 20), (2 * c.r + 5 * c.g + c.b) >> 3);
  LayerSlotReleasePicture(&slot_, p);

  // Shrunk to half along an ease-in: nearly full size halfway, half size at the end; the
  // picture's alpha marks where the layer lies.
  video.end.scale_x = video.end.scale_y = FX_ONE / 2;
  video.start.dynamic[DYNAMIC_SCALEH] = video.start.dynamic[DYNAMIC_SCALEV] = {2, 0, 255, 1, 128};
  // Counts the pixels with alpha in row 24, the middle of 48 rows, which the centred layer crosses
  // at every size used here.
  auto covered_width = [&](std::uint16_t progress) {
    Picture* q = LayerRender(&slot_, &video, 64, 48, 1.0f, {progress, 0});
    EXPECT_NE(q, nullptr);
    // EXPECT_NE lets the test run on, so a null picture has to leave here before its planes are
    // read. The -1 then fails the width checks below.
    if (!q) return -1;
    EXPECT_NE(q->planes[PLANE_INDEX_ALPHA], nullptr);
    int covered = 0;
    for (int x = 0; x < 64; ++x) covered += *PictureAt(q, 0, x, 24) != 0;
    LayerSlotReleasePicture(&slot_, q);
    return covered;
  };
  const int half = covered_width(32768), end = covered_width(65535);
  EXPECT_GT(half, 56);  // linear would be three quarters: 48
  // The end is half the full width, about 32 of 64 pixels, and the halfway width is close to 64,
  // so half of it should lie within 3 of the end.
  EXPECT_NEAR(end, half / 2.0, 3);

  // The still of a layer ignores its geometry.
  p = LayerRenderStill(&slot_, &video, 64, 48, 1.0f, {65535, 0});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Frame::Of(p), inputs_.a);
  LayerSlotReleasePicture(&slot_, p);

  // A failing callback leaves the layer without a picture.
  inputs_.fail_pictures = 1;
  EXPECT_EQ(LayerRender(&slot_, &video, 64, 48, 1.0f, {7, 0}), nullptr);
}

TEST_F(LayerCompiler, VideoOpsRunOnlyForTheirOwnInputs) {
  FxLayer video = Layer(LAYER_VIDEO_A);
  ASSERT_EQ(Compile(video, 64, 48), 1);
  // Run outside its render, or for another generation: refused, never another frame.
  EXPECT_EQ(ProgramRunUncached(slot_.layer, 0), nullptr);
  RenderRequest other = request_;
  // The compiled op carries generation 5, so a request that differs in nothing but this number
  // must be refused.
  other.generation = 6;
  const RenderRequest* saved = VideoInputSetRequest(&other);
  EXPECT_EQ(ProgramRunUncached(slot_.layer, 0), nullptr);
  VideoInputSetRequest(&request_);
  Picture* p = ProgramRunUncached(slot_.layer, 0);
  EXPECT_NE(p, nullptr);
  ProgramReleasePicture(slot_.layer, p);
  // Puts the former request back, as the current one is a member of this fixture and would be left
  // dangling after the test.
  VideoInputSetRequest(saved);
  // Sizes no picture can have are refused.
  inputs_.a = Frame(40000, 1, PLANES_COLOUR);
  EXPECT_EQ(LayerRender(&slot_, &video, 64, 48, 1.0f, {0, 0}), nullptr);
  // The single query comes from the matching run above. The refused runs add none, and the
  // oversized input is turned down before its picture is asked for.
  EXPECT_EQ(inputs_.picture_queries, 1);
}

// ---- File checks of the file dialogs ------------------------------------------------------

TEST(GraphicsFileCheck, Kinds) {
  ScratchDir dir('G');
  dir.MakeDir("frames");
  // A complete grey picture of one pixel, so the check has a real image to accept.
  dir.Write("frames/f1.pgm", "P5\n1 1\n255\n\x7f");
  dir.Write("notes.txt", "text");
  struct Case {
    std::string path;
    int want;
  };
  // A folder is usable because a layer can play a directory as a sequence. A path that doesn't
  // exist is usable too, and only the existing text file is turned down.
  const Case cases[] = {{dir.Win("frames"), GRAPHICS_FILE_USABLE},
                        {dir.Win("frames\\f1.pgm"), GRAPHICS_FILE_USABLE},
                        {dir.Win("notes.txt"), GRAPHICS_FILE_UNUSABLE},
                        {dir.Win("absent.png"), GRAPHICS_FILE_USABLE}};
  for (const Case& c : cases)
    EXPECT_EQ(GraphicsFileCheck(c.path.c_str()), c.want) << c.path;
  // A null path has a result of its own, so callers can tell no choice from a bad file.
  EXPECT_EQ(GraphicsFileCheck(nullptr), GRAPHICS_FILE_NO_ENTRY);
}

}  // namespace
