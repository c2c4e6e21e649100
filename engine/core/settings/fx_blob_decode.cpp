// Reading the effect blob. The reader checks every word against the end of the data and
// leaves through an exception, caught in FxBlobDecode, at the first short read, wrong type
// word or missing 0. Unknown tags are skipped, so blobs of later writers still load.
#include <bit>
#include <charconv>
#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/settings/fx_blob.h"

static_assert(std::endian::native == std::endian::little, "blob words are read as in memory");

namespace {

// Names longer than this do not fit the catalogue's buffers and are refused.
constexpr std::size_t kNameLimit = kCataloguePathSize - 1;
// A list's base name is cut so that it fits with its "@(n)" suffix.
constexpr std::size_t kListBaseLimit = 2036;

// The suffix number of the last list decoded in this process.
std::uint32_t g_list_counter = 0;

struct BlobMalformed {};

[[noreturn]] void Fail() { throw BlobMalformed{}; }

class Reader {
 public:
  Reader(const std::uint8_t* data, std::uint32_t length) : cur_(data), end_(data + length) {}

  bool AtEnd() const { return cur_ == end_; }

  std::uint32_t Word() {
    if (end_ - cur_ < 4) Fail();
    std::uint32_t w;
    std::memcpy(&w, cur_, sizeof w);
    cur_ += sizeof w;
    return w;
  }

  void Zero() {
    if (Word() != 0) Fail();
  }

  void Expect(std::uint32_t type) {
    if (Word() != type) Fail();
  }

  // value, 0
  std::uint32_t Value() {
    const std::uint32_t v = Word();
    Zero();
    return v;
  }

  // 3, x, y, 0, 0
  FxPoint Pair() {
    Expect(BLOB_PIECE_PAIR);
    const auto x = static_cast<std::int32_t>(Word());
    const auto y = static_cast<std::int32_t>(Word());
    Zero();
    Zero();
    return {x, y};
  }

  // 4, value, 0, 0
  std::uint32_t Colour() {
    Expect(BLOB_PIECE_COLOR);
    const std::uint32_t v = Word();
    Zero();
    Zero();
    return v;
  }

  // 2, n, n bytes. The text ends at the first zero byte, which must lie within the n bytes;
  // names longer than the catalogue takes are refused.
  void String(char (&out)[kCataloguePathSize]) {
    Expect(BLOB_PIECE_STRING);
    const std::uint32_t n = Word();
    Skip(n);
    const std::uint8_t* bytes = cur_ - n;
    const void* zero = std::memchr(bytes, 0, n);
    if (!zero) Fail();
    const auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
    if (len > kNameLimit) Fail();
    std::memcpy(out, bytes, len + 1);
  }

  // The rest of an item of unknown tag: typed pieces up to a 0 word.
  void SkipItem() {
    for (;;) {
      switch (Word()) {
        case 0:
          return;
        case BLOB_PIECE_WORD:
        case BLOB_PIECE_COLOR:
          Word();
          break;
        case BLOB_PIECE_STRING:
          Skip(Word());
          break;
        case BLOB_PIECE_PAIR:
          Word();
          Word();
          break;
        default:  // a piece without data
          break;
      }
    }
  }

 private:
  void Skip(std::uint32_t n) {
    if (static_cast<std::uint64_t>(end_ - cur_) < n) Fail();
    cur_ += n;
  }

  const std::uint8_t* cur_;
  const std::uint8_t* end_;
};

std::uint8_t Low8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }
std::uint16_t Low16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }
std::int16_t Signed16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Calls member(tag) for every member tag up to the group's closing 0; member answers false
// for a tag it does not know, which is then skipped.
template <class Member>
void ReadGroup(Reader& r, Member&& member) {
  while (const std::uint32_t tag = r.Word()) {
    if (!member(tag)) r.SkipItem();
  }
}

void ReadWindow(Reader& r, FxWindow& window) {
  ReadGroup(r, [&](std::uint32_t tag) {
    switch (tag) {
      case BLOB_START_TIME: window.start_time = Low16(r.Value()); return true;
      case BLOB_END_TIME: window.end_time = Low16(r.Value()); return true;
      default: return false;
    }
  });
}

void ReadDynamic(Reader& r, FxDynamic& d) {
  ReadGroup(r, [&](std::uint32_t tag) {
    switch (tag) {
      case BLOB_TYPE: d.type = Low8(r.Value()); return true;
      case BLOB_START_TIME: d.start = Low8(r.Value()); return true;
      case BLOB_END_TIME: d.end = Low8(r.Value()); return true;
      case BLOB_OSCILLATION: d.oscillation = Low8(r.Value()); return true;
      case BLOB_STEAMING: d.steaming = Low8(r.Value()); return true;
      default: return false;
    }
  });
}

void ReadKeyframe(Reader& r, FxKeyframe& k) {
  ReadGroup(r, [&](std::uint32_t tag) {
    switch (tag) {
      case BLOB_ROTATION: k.rotation = static_cast<std::int32_t>(r.Value()); return true;
      case BLOB_SCALE: {
        const FxPoint p = r.Pair();
        k.scale_x = p.x;
        k.scale_y = p.y;
        return true;
      }
      case BLOB_MOVE: {
        const FxPoint p = r.Pair();
        k.move_x = p.x;
        k.move_y = p.y;
        return true;
      }
      case BLOB_BORDER: {
        const FxPoint p = r.Pair();
        k.border_x = p.x;
        k.border_y = p.y;
        return true;
      }
      case BLOB_VERTEX_DA:
      case BLOB_VERTEX_DA + 1:
      case BLOB_VERTEX_DA + 2:
      case BLOB_VERTEX_DA + 3: k.vertex[tag - BLOB_VERTEX_DA] = r.Pair(); return true;
      case BLOB_TILES_X: k.tiles_x = Low8(r.Value()); return true;
      case BLOB_TILES_Y: k.tiles_y = Low8(r.Value()); return true;
      case BLOB_FLIP: k.flip |= static_cast<std::uint8_t>(r.Value() & FLIP_MASK); return true;
      case BLOB_TILESFLIP:
        k.flip |= static_cast<std::uint8_t>((r.Value() & FLIP_MASK) << TILESFLIP_SHIFT);
        return true;
      default:
        for (int i = 0; i < FX_DYNAMIC_COUNT; ++i) {
          if (tag == kBlobDynamicTags[i]) {
            ReadDynamic(r, k.dynamic[kBlobDynamicIndex[i]]);
            return true;
          }
        }
        return false;
    }
  });
}

CatalogueEntryId Required(CatalogueEntry* entry) {
  if (!entry) Fail();
  return CatalogueEntryIdOf(entry);
}

// A list becomes a directory entry named by the list's name and the next suffix number, so
// that every decoded list has an entry of its own, with the members whose files the catalogue
// takes.
CatalogueEntryId ReadList(Reader& r) {
  char text[kCataloguePathSize];
  r.String(text);
  std::size_t len = std::strlen(text);
  if (len > kListBaseLimit) len = kListBaseLimit;
  char* p = text + len;
  *p++ = '@';
  *p++ = '(';
  p = std::to_chars(p, text + sizeof text - 2, ++g_list_counter, 16).ptr;
  *p++ = ')';
  *p = 0;
  CatalogueEntry* list = CatalogueDirectory(text);
  const CatalogueEntryId id = Required(list);
  for (std::uint32_t count = r.Word(); count; --count) {
    r.String(text);
    if (CatalogueEntry* member = CatalogueFile(text)) {
      if (!CatalogueEntryAppend(list, member)) Fail();
    }
  }
  return id;
}

void ReadImage(Reader& r, FxLayer& layer) {
  char text[kCataloguePathSize];
  ReadGroup(r, [&](std::uint32_t tag) {
    switch (tag) {
      case BLOB_KIND: layer.kind = Low8(r.Value()); return true;
      case BLOB_PLAY_MODE: layer.play_mode = Low8(r.Value()); return true;
      case BLOB_LOOPS: layer.loops = Low8(r.Value()); return true;
      case BLOB_FILE_SOURCE:
        r.String(text);
        layer.kind = LAYER_FILE;
        layer.entry = Required(CatalogueFile(text));
        break;
      case BLOB_DIRECTORY_SOURCE:
        r.String(text);
        layer.kind = LAYER_DIR;
        layer.entry = Required(CatalogueDirectory(text));
        break;
      case BLOB_LIST_SOURCE:
        layer.kind = LAYER_DIR;
        layer.entry = ReadList(r);
        break;
      default:
        return false;
    }
    r.Zero();  // the source item's end
    return true;
  });
}

void ReadLayer(Reader& r, FxLayer& layer) {
  ReadGroup(r, [&](std::uint32_t tag) {
    switch (tag) {
      case BLOB_IMAGE: ReadImage(r, layer); return true;
      case BLOB_GEOMETRY:
        ReadGroup(r, [&](std::uint32_t member) {
          switch (member) {
            case BLOB_START: ReadKeyframe(r, layer.start); return true;
            case BLOB_END: ReadKeyframe(r, layer.end); return true;
            default: return false;
          }
        });
        return true;
      case BLOB_EXTRAS_GROUP:
        ReadGroup(r, [&](std::uint32_t member) {
          if (member != BLOB_EXTRAS) return false;
          layer.extras = r.Value();
          return true;
        });
        return true;
      default: return false;
    }
  });
}

void ReadSettings(Reader& r, FxSettings* s) {
  FxSources& src = *FxSettingsSources(s);
  FxMixer& mx = *FxSettingsMixer(s);
  FxDiffusor& df = *FxSettingsDiffusor(s);
  FxOverlay& ov = *FxSettingsOverlay(s);
  while (!r.AtEnd()) {
    switch (r.Word()) {
      case BLOB_SOURCE_A: ReadLayer(r, src.source_a); break;
      case BLOB_SOURCE_B: ReadLayer(r, src.source_b); break;
      case BLOB_L0_MOREFRAMES: src.l0_moreframes = Low16(r.Value()); break;
      case BLOB_ALPHA_MSK: ReadLayer(r, mx.alpha_msk); break;
      case BLOB_TEXTURE: ReadLayer(r, mx.texture); break;
      case BLOB_COLOR: mx.color = r.Colour(); break;
      case BLOB_ALPHA_TIME: ReadWindow(r, mx.alpha_time); break;
      case BLOB_MIXER_LEVEL: mx.level = Low16(r.Value()); break;
      case BLOB_MIXER_SOFT: mx.soft = Signed16(r.Value()); break;
      case BLOB_MODE: mx.mode = Low16(r.Value()); break;
      case BLOB_FADE_TIME: ReadWindow(r, df.fade_time); break;
      case BLOB_DIFFUSOR_SOFT: df.soft = Low16(r.Value()); break;
      case BLOB_RANDOM: df.random = Low16(r.Value()); break;
      case BLOB_DIFFUSOR_ROTATION: df.rotation = Signed16(r.Value()); break;
      case BLOB_BORLEFT: df.borleft = Low16(r.Value()); break;
      case BLOB_BORRIGHT: df.borright = Low16(r.Value()); break;
      case BLOB_BORTOP: df.bortop = Low16(r.Value()); break;
      case BLOB_BORBOTTOM: df.borbottom = Low16(r.Value()); break;
      case BLOB_PREFRAMES: df.preframes = Low16(r.Value()); break;
      case BLOB_OVERLAY_GFX: ReadLayer(r, ov.overlay_gfx); break;
      case BLOB_OVERLAY_MSK: ReadLayer(r, ov.overlay_msk); break;
      case BLOB_OVERLAY_FADE: ReadWindow(r, ov.overlay_fade); break;
      case BLOB_OVERLAY_FADEMAX: ov.overlay_fademax = Low16(r.Value()); break;
      case BLOB_MODE_COLORRANGE:
        r.Value();
        ov.options |= OVERLAY_OPTION_COLORRANGE;
        break;
      case BLOB_OVERLAY_LEVEL:
        ov.level = Low16(r.Value());
        ov.options |= OVERLAY_OPTION_LEVEL;
        break;
      default: r.SkipItem(); break;
    }
  }
}

}  // namespace

int FxBlobDecode(FxSettings* settings, const FxBlobBuffer* buffer) {
  if (!settings || !buffer || (!buffer->data && buffer->length)) return 0;
  Reader r(buffer->data, buffer->length);
  try {
    ReadSettings(r, settings);
  } catch (const BlobMalformed&) {
    return 0;
  }
  FxSettingsNormalize(settings);
  return 1;
}
