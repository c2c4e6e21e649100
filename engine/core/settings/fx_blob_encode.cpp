// Writing the effect blob. Every item is written in a fixed order; keyframe members and
// dynamic members are left out while they hold their defaults, everything else is always
// written. Picture sources are written as their short catalogue names.
#include <bit>
#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/settings/fx_blob.h"

// Turns one FxSettings record into a flat byte stream of tagged 32-bit words, with strings stored
// as raw bytes between them. FxBlobEncode creates a Writer on the caller's pool and runs Start and
// WriteSettings inside PoolContextCatch, so a failed allocation anywhere below ends the encode
// with 0. The Write functions nest: settings write layers, layers write keyframes and a source,
// keyframes write curves. They share only the Writer's growing buffer. Groups open with a tag and
// close with a zero word, so each early or missing zero would shift the nesting of everything
// after it.
static_assert(std::endian::native == std::endian::little, "blob words are stored as in memory");

namespace {

// This is both the first buffer size and the usual growth step. Room grows only once per call, so
// a step must be at least as large as the item being added.
constexpr std::uint32_t kGrowStep = 4096;

// The output buffer. Allocation failures jump out through the context.
class Writer {
 public:
  explicit Writer(Pool* pool) { PoolContextCreate(&ctx_, pool); }
  ~Writer() { PoolContextDestroy(&ctx_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  PoolContext* context() { return &ctx_; }
  const std::uint8_t* data() const { return begin_; }
  std::uint32_t length() const { return used_; }

  // Allocation happens here rather than in the constructor because FxBlobEncode constructs the
  // Writer outside PoolContextCatch. It must run before the first write.
  void Start() {
    begin_ = static_cast<std::uint8_t*>(PoolContextAllocSized(&ctx_, kGrowStep, 0));
    capacity_ = kGrowStep;
  }

  void Word(std::uint32_t w) {
    Room(sizeof w, kGrowStep);
    // Copied bytewise because a string can leave used_ at an offset that is not a multiple of
    // four.
    std::memcpy(begin_ + used_, &w, sizeof w);
    used_ += sizeof w;
  }

  void Value(std::uint32_t tag, std::uint32_t v) {
    Word(tag);
    Word(v);
    Word(0);
  }

  // Takes 24 bytes: tag, piece marker, x, y and two closing zeros. Negative coordinates keep their
  // two's complement bits.
  void Pair(std::uint32_t tag, std::int32_t x, std::int32_t y) {
    Word(tag);
    Word(BLOB_PIECE_PAIR);
    const std::uint32_t xy[2] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    Room(sizeof xy, kGrowStep);
    std::memcpy(begin_ + used_, xy, sizeof xy);
    used_ += sizeof xy;
    Word(0);
    Word(0);
  }

  void Colour(std::uint32_t tag, std::uint32_t v) {
    Word(tag);
    Word(BLOB_PIECE_COLOR);
    Word(v);
    Word(0);
    Word(0);
  }

  // The characters of a string without their zero byte.
  void String(const char* text, std::uint32_t count) {
    Word(BLOB_PIECE_STRING);
    // The stored length includes the zero byte: a count of 3 writes the word 4, then three
    // characters and the zero.
    Word(count + 1);
    if (count) {
      // The step is the count rounded up to whole 4096-byte units, so a single growth is enough:
      // 5000 characters give a step of 8192.
      Room(count, (count + kGrowStep - 1) / kGrowStep * kGrowStep);
      std::memcpy(begin_ + used_, text, count);
      used_ += count;
    }
    Room(1, kGrowStep);
    begin_[used_++] = 0;
  }

 private:
  // Grows the buffer by step bytes unless more than size bytes are free.
  void Room(std::uint32_t size, std::uint32_t step) {
    // The test is strict, so an item that would fill the buffer exactly also makes it grow.
    if (capacity_ - used_ > size) return;
    // Summed in 64 bits so that the limit check below sees the true size instead of a wrapped one.
    const std::uint64_t grown = std::uint64_t(capacity_) + step;
    if (grown > 0x7FFFFFFFu) PoolContextFail(&ctx_);
    begin_ = static_cast<std::uint8_t*>(
        PoolContextReallocSized(&ctx_, begin_, static_cast<std::uint32_t>(grown), 0));
    capacity_ = static_cast<std::uint32_t>(grown);
  }

  PoolContext ctx_{};
  std::uint8_t* begin_ = nullptr;
  std::uint32_t used_ = 0;
  std::uint32_t capacity_ = 0;
};

// Widens with the sign: -2 becomes 0xFFFFFFFE, not 0x0000FFFE.
std::uint32_t Signed16(std::int16_t v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)); }

// The window's flags are not written, so a reversed window encodes the same as a forward one.
void WriteWindow(Writer& w, std::uint32_t tag, const FxWindow& window) {
  w.Word(tag);
  w.Value(BLOB_START_TIME, window.start_time);
  w.Value(BLOB_END_TIME, window.end_time);
  w.Word(0);
}

// The tag and closing zero are written even when all five members are default, which takes 8
// bytes. Omitted members can be recovered only from the same FX_DYNAMIC_DEFAULT, so changing that
// constant changes what existing blobs mean.
void WriteDynamic(Writer& w, std::uint32_t tag, const FxDynamic& d) {
  w.Word(tag);
  if (d.type != FX_DYNAMIC_DEFAULT.type) w.Value(BLOB_TYPE, d.type);
  if (d.start != FX_DYNAMIC_DEFAULT.start) w.Value(BLOB_START_TIME, d.start);
  if (d.end != FX_DYNAMIC_DEFAULT.end) w.Value(BLOB_END_TIME, d.end);
  if (d.oscillation != FX_DYNAMIC_DEFAULT.oscillation) w.Value(BLOB_OSCILLATION, d.oscillation);
  if (d.steaming != FX_DYNAMIC_DEFAULT.steaming) w.Value(BLOB_STEAMING, d.steaming);
  w.Word(0);
}

void WriteKeyframe(Writer& w, std::uint32_t tag, const FxKeyframe& k) {
  // Built once and used only for the corners. The other members are tested against literals below,
  // which have to stay in step with FxKeyframeSetDefaults. A default keyframe takes 56 bytes: its
  // tag, six empty curves of 8 bytes and the closing zero.
  static const FxKeyframe kDefault = [] {
    FxKeyframe d;
    FxKeyframeSetDefaults(&d);
    return d;
  }();
  w.Word(tag);
  if (k.rotation != 0) w.Value(BLOB_ROTATION, static_cast<std::uint32_t>(k.rotation));
  // Both halves of a pair are written as soon as either one differs.
  if (k.scale_x != FX_ONE || k.scale_y != FX_ONE) w.Pair(BLOB_SCALE, k.scale_x, k.scale_y);
  if (k.move_x != 0 || k.move_y != 0) w.Pair(BLOB_MOVE, k.move_x, k.move_y);
  if (k.border_x != 0 || k.border_y != 0) w.Pair(BLOB_BORDER, k.border_x, k.border_y);
  for (int i = 0; i < 4; ++i) {
    // The tag is computed from the corner index, so the four vertex tags must be consecutive in DA
    // to DD order.
    if (k.vertex[i] != kDefault.vertex[i])
      w.Pair(BLOB_VERTEX_DA + static_cast<std::uint32_t>(i), k.vertex[i].x, k.vertex[i].y);
  }
  // A tile count of 0 is left out just like 1.
  if (k.tiles_x > 1) w.Value(BLOB_TILES_X, k.tiles_x);
  if (k.tiles_y > 1) w.Value(BLOB_TILES_Y, k.tiles_y);
  if (k.flip & FLIP_MASK) w.Value(BLOB_FLIP, k.flip & FLIP_MASK);
  // The tile bits are shifted down to 0..3. A flip byte of 9 writes BLOB_FLIP 1 and BLOB_TILESFLIP
  // 2.
  if (k.flip & TILESFLIP_MASK) w.Value(BLOB_TILESFLIP, (k.flip & TILESFLIP_MASK) >> TILESFLIP_SHIFT);
  // The two tables are parallel: entry i gives the tag and the record index of the i-th curve
  // written, so they must be changed together.
  for (int i = 0; i < FX_DYNAMIC_COUNT; ++i) WriteDynamic(w, kBlobDynamicTags[i], k.dynamic[kBlobDynamicIndex[i]]);
  w.Word(0);
}

// A file is written as a file source; a list (a directory entry whose name holds the '@' of
// its decoder's suffix) as its name before the '@' and its members; anything else as a
// directory source.
void WriteSource(Writer& w, CatalogueEntry* entry) {
  const char* name = CatalogueShortName(entry, 0);
  // Tested before the '@' search, so a file whose name contains '@' is still written whole.
  if (CatalogueEntryKind(entry) == CATALOGUE_FILE) {
    w.Word(BLOB_FILE_SOURCE);
    w.String(name, static_cast<std::uint32_t>(std::strlen(name)));
  } else if (const char* at = std::strchr(name, '@')) {
    w.Word(BLOB_LIST_SOURCE);
    w.String(name, static_cast<std::uint32_t>(at - name));
    const std::uint32_t count = CatalogueFrameCount(entry);
    w.Word(count);
    // Members are numbered from 1; index 0 was used above for the entry's own name.
    for (std::uint32_t i = 1; i <= count; ++i) {
      const char* member = CatalogueShortNameNoList(entry, i);
      w.String(member, static_cast<std::uint32_t>(std::strlen(member)));
    }
  } else {
    w.Word(BLOB_DIRECTORY_SOURCE);
    w.String(name, static_cast<std::uint32_t>(std::strlen(name)));
  }
  w.Word(0);
}

// Three groups sit inside the layer's tag: image, geometry and extras. The last two zeros close
// the extras group and then the layer. The entry id itself is not written, only the names it leads
// to.
void WriteLayer(Writer& w, std::uint32_t tag, const FxLayer& layer) {
  w.Word(tag);
  w.Word(BLOB_IMAGE);
  w.Value(BLOB_KIND, layer.kind);
  w.Value(BLOB_PLAY_MODE, layer.play_mode);
  w.Value(BLOB_LOOPS, layer.loops);
  // A layer without an entry has no source to name; it keeps its kind and no entry.
  if (layer.kind == LAYER_FILE || layer.kind == LAYER_DIR) {
    if (CatalogueEntry* entry = CatalogueEntryFromId(layer.entry)) WriteSource(w, entry);
  }
  w.Word(0);
  w.Word(BLOB_GEOMETRY);
  WriteKeyframe(w, BLOB_START, layer.start);
  WriteKeyframe(w, BLOB_END, layer.end);
  w.Word(0);
  w.Word(BLOB_EXTRAS_GROUP);
  w.Value(BLOB_EXTRAS, layer.extras);
  w.Word(0);
  w.Word(0);
}

// The order here is sources, mixer, diffusor, overlay, which differs from the order of the head.
// The stage flags and the two source windows are not written. The head must be valid, since the
// accessors go through its offsets.
void WriteSettings(Writer& w, const FxSettings* s) {
  const FxSources& src = *FxSettingsSources(s);
  const FxMixer& mx = *FxSettingsMixer(s);
  const FxDiffusor& df = *FxSettingsDiffusor(s);
  const FxOverlay& ov = *FxSettingsOverlay(s);

  WriteLayer(w, BLOB_SOURCE_A, src.source_a);
  WriteLayer(w, BLOB_SOURCE_B, src.source_b);
  w.Value(BLOB_L0_MOREFRAMES, src.l0_moreframes);

  WriteLayer(w, BLOB_ALPHA_MSK, mx.alpha_msk);
  WriteLayer(w, BLOB_TEXTURE, mx.texture);
  w.Colour(BLOB_COLOR, mx.color);
  WriteWindow(w, BLOB_ALPHA_TIME, mx.alpha_time);
  w.Value(BLOB_MIXER_LEVEL, mx.level);
  w.Value(BLOB_MIXER_SOFT, Signed16(mx.soft));
  w.Value(BLOB_MODE, mx.mode);

  WriteWindow(w, BLOB_FADE_TIME, df.fade_time);
  w.Value(BLOB_DIFFUSOR_SOFT, df.soft);
  w.Value(BLOB_RANDOM, df.random);
  w.Value(BLOB_DIFFUSOR_ROTATION, Signed16(df.rotation));
  w.Value(BLOB_BORLEFT, df.borleft);
  w.Value(BLOB_BORRIGHT, df.borright);
  w.Value(BLOB_BORTOP, df.bortop);
  w.Value(BLOB_BORBOTTOM, df.borbottom);
  w.Value(BLOB_PREFRAMES, df.preframes);

  WriteLayer(w, BLOB_OVERLAY_GFX, ov.overlay_gfx);
  WriteLayer(w, BLOB_OVERLAY_MSK, ov.overlay_msk);
  WriteWindow(w, BLOB_OVERLAY_FADE, ov.overlay_fade);
  w.Value(BLOB_OVERLAY_FADEMAX, ov.overlay_fademax);
  // The presence of the tag carries the option; its value is just 0.
  if (ov.options & OVERLAY_OPTION_COLORRANGE) w.Value(BLOB_MODE_COLORRANGE, 0);
  // Without the option bit the level is dropped, even if it is not the default.
  if (ov.options & OVERLAY_OPTION_LEVEL) w.Value(BLOB_OVERLAY_LEVEL, ov.level);
}

}  // namespace

// Returns 1 on success. On 0 the buffer's data and length are left as they were, because they are
// assigned only after the whole encode has finished.
int FxBlobEncode(const FxSettings* settings, FxBlobBuffer* buffer) {
  if (!settings || !buffer || !buffer->pool) return 0;
  Writer w(buffer->pool);
  const int done = PoolContextCatch(w.context(), [&] {
    w.Start();
    WriteSettings(w, settings);
  });
  if (!done) return 0;
  buffer->data = w.data();
  buffer->length = w.length();
  return 1;
}
