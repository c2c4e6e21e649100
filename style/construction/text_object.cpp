/*
 * Keeps the host's wishes for a title or credits text and merges them with the style's own look.
 * The setters write into the record current, while the parameter-type word decides, bit by bit,
 * whether current or a style record answers. LoadTextStyle does the full merge: it reads the look
 * file into title or credits, copies that record out, and lays the host's values and the localized
 * text and font over the copy. The constructor derives the data folder from the module's path, and
 * the path helpers resolve the look's files against it. The language is shared with the module's
 * other localized texts, so SetLocale reaches beyond one object.
 */
#include "style/construction/text_object.h"

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/des/media_det.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "style/timeline/anim_template.h"
#include "style/timeline/string_util.h"

namespace {

// The style maker's address, shown under the default credits text.
#define TEXT_MAKER_ADDRESS "\nwww.pelaro-styles.example"

// Keyed by Windows language id, so 0x816 and 0x416 keep the Portuguese of Portugal and of Brazil
// apart. The zero row closes the table; new languages go before it.
const LocalizedTextEntry kTitleTexts[] = {
    {0x406, "mine pelaro"},
    {0x407, "mein pelaro"},
    {0x409, "my pelaro"},
    {0xC0A, "mi pelaro"},
    {0x40B, "pelaroni"},
    {0x40C, "mon pelaro"},
    {0x410, "Il mio pelaro"},
    {0x411, "私のpelaro"},
    {0x412, "내 pelaro"},
    {0x413, "mijn pelaro"},
    {0x414, "min pelaro"},
    {0x816, "O meu pelaro"},
    {0x416, "meu pelaro"},
    {0x41D, "min pelaro"},
    {0x804, "我的 pelaro"},
    {0x404, "我的pelaro"},
    {0, nullptr},
};

// Covers the same languages as kTitleTexts. Adjacent literals are joined, so the address follows
// each text on a line of its own.
const LocalizedTextEntry kCreditsTexts[] = {
    {0x406, "skabt af pelaro" TEXT_MAKER_ADDRESS},
    {0x407, "erstellt von pelaro" TEXT_MAKER_ADDRESS},
    {0x409, "styled by pelaro" TEXT_MAKER_ADDRESS},
    {0xC0A, "estilizado con pelaro" TEXT_MAKER_ADDRESS},
    {0x40B, "pelaron tyyli" TEXT_MAKER_ADDRESS},
    {0x40C, "stylisé par pelaro" TEXT_MAKER_ADDRESS},
    {0x410, "Stili da pelaro" TEXT_MAKER_ADDRESS},
    {0x411, "pelaroスタイル" TEXT_MAKER_ADDRESS},
    {0x412, "pelaro 스타일 적용" TEXT_MAKER_ADDRESS},
    {0x413, "stijlgegeven door pelaro" TEXT_MAKER_ADDRESS},
    {0x414, "design av pelaro" TEXT_MAKER_ADDRESS},
    {0x816, "com estilo de pelaro" TEXT_MAKER_ADDRESS},
    {0x416, "criado por pelaro" TEXT_MAKER_ADDRESS},
    {0x41D, "stilad av pelaro" TEXT_MAKER_ADDRESS},
    {0x804, "由 pelaro 编制风格" TEXT_MAKER_ADDRESS},
    {0x404, "pelaro 樣式" TEXT_MAKER_ADDRESS},
    {0, nullptr},
};

#undef TEXT_MAKER_ADDRESS

// Fonts of the languages whose scripts the style's own fonts lack (UTF-8).
struct LanguageFonts {
  std::int32_t langid;
  const char* title;
  const char* credits;
};

// LoadTextStyle puts these in place of the look file's font unless the host has set
// kTextParamFont. The rows are the four languages that LanguageOfCodePage can return besides its
// default.
constexpr LanguageFonts kLanguageFonts[] = {
    {0x411, "-14,0,0,0,400,0,0,0,128,0,0,0,0,ＭＳ Ｐ明朝", "-14,0,0,0,400,0,0,0,128,0,0,0,0,ＭＳ Ｐ明朝"},
    {0x412, "-18,0,0,0,400,0,0,0,129,0,0,0,0,Batang", "-13,0,0,0,800,0,0,0,129,0,0,0,0,Batang"},
    {0x804, "-14,0,0,0,400,0,0,0,134,0,0,0,0,宋体", "-14,0,0,0,400,0,0,0,134,0,0,0,0,宋体"},
    {0x404, "-18,0,0,0,400,0,0,0,136,0,0,0,0,MingliU", "-14,0,0,0,400,0,0,0,136,0,0,0,0,MingliU"},
};

constexpr char16_t kTitleFont[] = u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial";
constexpr char16_t kCreditsFont[] = u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial";

// The language that the code page's script suggests.
ULONG LanguageOfCodePage(UINT code_page) {
  switch (code_page) {
    case 932: return 0x411;
    case 936: return 0x804;
    case 949: return 0x412;
    case 950: return 0x404;
    default: return 0x409;
  }
}

// The new string belongs to the caller; a null one is reported as lack of memory.
HRESULT CopyOut(const std::u16string& text, BSTR* out) {
  *out = winplat::BstrFromText(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Makes a copy, so the caller may free its BSTR afterwards.
std::u16string TextOf(BSTR text) { return std::u16string(winplat::BstrView(text)); }

// A Windows path split as the runtime splits one: drive, folder (with its last separator),
// base name and extension.
struct PathParts {
  std::u16string drive, dir, base, ext;
};

// "C:\Styles\S1.dll" gives "C:", "\Styles\", "S1" and ".dll". Parts that are absent stay empty.
PathParts SplitPath(std::u16string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const std::size_t slash = path.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) {
    parts.dir = path.substr(0, slash + 1);
    path.remove_prefix(slash + 1);
  }
  // The search runs after the folder has been removed, so a dot in a folder name is not taken for
  // the extension. Without a dot, substr takes the whole name as the base. Of several dots the
  // last one counts: "a.b.dll" has the base "a.b".
  const std::size_t dot = path.rfind(u'.');
  parts.base = path.substr(0, dot);
  if (dot != std::u16string_view::npos) parts.ext = path.substr(dot);
  return parts;
}

}  // namespace

Kelvane_AText::Kelvane_AText(winplat::ComServer& server, std::string_view module_path) : ObjectRoot(server) {
  automatic.text.clear();
  automatic.font = kTitleFont;
  automatic.durations = _PL_TEXT_DURATION{0.0f, 4.5f, 0.0f, 1.5f, 1.0f, 7.0f, 1.5f, 4.0f, 1.0f};
  // The three copies are taken before the credits get their own font and intro length, so title
  // and current keep the defaults of automatic.
  credits = automatic;
  title = automatic;
  current = automatic;
  credits.font = kCreditsFont;
  credits.durations.ctIntroDuration = 7.0f;
  titleTexts.SetTable(kTitleTexts);
  creditsTexts.SetTable(kCreditsTexts);
  // Code page 1252 falls to the default case, so each new object starts in 0x409 and sets the
  // shared language to it as well.
  SetLocale(LanguageOfCodePage(CP_WINDOWS_1252));

  const PathParts parts = SplitPath(StringUtil().ToWide(module_path));
  // The data folder lies beside the module and bears its name: "C:\Styles\S1.dll" gives
  // "C:\Styles\S1\". XMLEffectSpecs takes this path below, so it must be set first.
  styleDirectory = parts.drive + parts.dir + parts.base + u"\\";
  fileStem = parts.base;
  internalName = parts.base;
  // The first letter is replaced, not prefixed: "S1" becomes "T1Text". The check keeps an empty
  // base name from being indexed.
  if (!internalName.empty()) internalName[0] = u'T';
  internalName += u"Text";
  effectSpecs = std::make_shared<XMLEffectSpecs>(styleDirectory);
}

HRESULT Kelvane_AText::QueryInterface(REFIID iid, void** out) {
  // IUnknown is answered through the IPLText base so that repeated queries give the same pointer,
  // as COM's identity rule demands.
  return winplat::QueryInterfaceFrom({{&IID_IUnknown, static_cast<IPLText*>(this)},
                                      {&IID_IPLText, static_cast<IPLText*>(this)},
                                      {&IID_IPLText2, static_cast<IPLText2*>(this)}},
                                     iid, out);
}

HRESULT Kelvane_AText::SetTextDurations(_PL_TEXT_DURATION durations) {
  current.durations = durations;
  return S_OK;
}

HRESULT Kelvane_AText::GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription) {
  if (pInternalName) *pInternalName = winplat::BstrFromText(internalName);
  if (pLocalName) localName.GetText(pLocalName);
  if (pDescription) description.GetText(pDescription);
  return S_OK;
}

HRESULT Kelvane_AText::SetString(BSTR textString) {
  // Up to the first NUL, as the platform copies a string.
  const std::u16string_view text = winplat::BstrView(textString);
  current.text = std::u16string(text.substr(0, text.find(u'\0')));
  return S_OK;
}

// The title bit wins when both bits are set. With neither, the getters answer from automatic,
// whereas LoadTextStyle then takes the credits record.
const TextStyle& Kelvane_AText::ChosenRecord() const {
  if (paramType & kTextParamTitle) return title;
  if (paramType & kTextParamCredits) return credits;
  return automatic;
}

HRESULT Kelvane_AText::GetString(BSTR* pTextString) {
  if (!pTextString) return E_POINTER;
  return CopyOut((paramType & kTextParamString) ? current.text : ChosenRecord().text, pTextString);
}

HRESULT Kelvane_AText::SetFont(BSTR textFont) {
  current.font = TextOf(textFont);
  return S_OK;
}

HRESULT Kelvane_AText::GetFont(BSTR* pTextFont) {
  if (!pTextFont) return E_POINTER;
  // Goes through the full merge because the font may come from the look file or from
  // kLanguageFonts; GetString and the colour getters read the records directly.
  TextStyle look;
  LoadTextStyle(&look);
  return CopyOut(look.font, pTextFont);
}

HRESULT Kelvane_AText::SetColor(ULONG color) {
  current.textColour = color;
  return S_OK;
}

HRESULT Kelvane_AText::GetColor(ULONG* pColor) {
  if (!pColor) return E_POINTER;
  *pColor = (paramType & kTextParamColour) ? current.textColour : ChosenRecord().textColour;
  return S_OK;
}

HRESULT Kelvane_AText::SetBkColor(ULONG bkColor) {
  current.backgroundColour = bkColor;
  return S_OK;
}

HRESULT Kelvane_AText::GetBkColor(ULONG* pBkColor) {
  if (!pBkColor) return E_POINTER;
  *pBkColor = (paramType & kTextParamBkColour) ? current.backgroundColour : ChosenRecord().backgroundColour;
  return S_OK;
}

HRESULT Kelvane_AText::SetImage(BSTR imageFileName) {
  current.backgroundPicture = TextOf(imageFileName);
  return S_OK;
}

HRESULT Kelvane_AText::SetVideo(BSTR videoFileName) {
  current.backgroundVideo = TextOf(videoFileName);
  return S_OK;
}

HRESULT Kelvane_AText::SetParamType(ULONG dwType) {
  // The whole word is checked before it is stored: 0x10001, a title with the host's text, passes,
  // while 0x8000 is refused and the former word stays.
  if (dwType & ~static_cast<ULONG>(kTextParamAllowed)) return E_INVALIDARG;
  paramType = dwType;
  return S_OK;
}

HRESULT Kelvane_AText::GetParamType(ULONG* pdwType) {
  if (!pdwType) return E_POINTER;
  *pdwType = paramType;
  return S_OK;
}

HRESULT Kelvane_AText::GetDuration(float* pTextDur) {
  if (!pTextDur) return E_POINTER;
  // An intro of 7.0 with a dissolve of 1.0 gives 6.0.
  const _PL_TEXT_DURATION& d = (paramType & kTextParamDurations) ? current.durations : ChosenRecord().durations;
  if (d.ctIntroDuration < 0.0f || d.ctIntroDissolveDuration < 0.0f) return E_FAIL;
  *pTextDur = d.ctIntroDuration - d.ctIntroDissolveDuration;
  return S_OK;
}

HRESULT Kelvane_AText::ConstructText() { return S_OK; }

HRESULT Kelvane_AText::SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) {
  // The parameters hide the members of the same name, hence this->. FrameRateVariant reads the
  // stored frame rate, so the formats are kept even while there is no timeline.
  this->videoFormat = videoFormat;
  this->audioFormat = audioFormat;
  if (!timeline) return E_POINTER;
  timeline->SetOutputFormat(videoFormat, audioFormat);
  return S_OK;
}

HRESULT Kelvane_AText::SetLocale(ULONG locale) {
  language = locale;
  SetLocalizedTextLanguage(static_cast<std::int32_t>(locale));
  return S_OK;
}

HRESULT Kelvane_AText::GetLocale(ULONG* pLocale) {
  if (!pLocale) return E_POINTER;
  *pLocale = language;
  return S_OK;
}

HRESULT Kelvane_AText::GetLocaleList(ULONG*, UINT*) { return E_NOTIMPL; }

HRESULT Kelvane_AText::LoadTextStyle(TextStyle* out) {
  if (!out) return E_POINTER;
  const bool is_title = (paramType & kTextParamTitle) != 0;
  // A reference, not a copy: what the file supplies stays in title or credits, where ChosenRecord
  // finds it later. The host's values below go into *out alone and so never leak into the style's
  // record.
  TextStyle& record = is_title ? title : credits;
  ReadTextStyleFile(fileStem + (is_title ? u"_Title.xml" : u"_Credits.xml"), record);
  *out = record;

  // One background at most is taken from the host: colour goes before picture and picture before
  // video. With none of the three bits set, the look file's background stands.
  if (paramType & kTextParamBkColour) {
    out->backgroundKind = kBackgroundColour;
    out->backgroundColour = current.backgroundColour;
  } else if (paramType & kTextParamImage) {
    out->backgroundPicture = current.backgroundPicture;
    out->backgroundKind = kBackgroundPicture;
  } else if (paramType & kTextParamVideo) {
    out->backgroundVideo = current.backgroundVideo;
    out->backgroundKind = kBackgroundVideo;
  }
  if (paramType & kTextParamNoLeader) out->leader = current.leader;

  if (paramType & kTextParamString) {
    out->text = current.text;
  } else {
    // GetText hands over a string that is freed here once its text has been copied.
    BSTR text = nullptr;
    (is_title ? titleTexts : creditsTexts).GetText(&text);
    out->text = TextOf(text);
    SysFreeString(text);
  }
  if (paramType & kTextParamColour) out->textColour = current.textColour;
  if (paramType & kTextParamFont) {
    out->font = current.font;
  } else {
    // Language ids are unique in the table, so at most one row applies. For other languages the
    // font of the record stays.
    for (const LanguageFonts& row : kLanguageFonts) {
      if (row.langid != GetLocalizedTextLanguage()) continue;
      out->font = winplat::Utf8ToUtf16(is_title ? row.title : row.credits);
    }
  }
  return S_OK;
}

std::u16string Kelvane_AText::StyleDataPath(std::u16string_view name) const {
  return styleDirectory + std::u16string(name);
}

std::u16string Kelvane_AText::LookFilePath(std::u16string_view name) const {
  // A name with a drive letter is taken as a full path; anything else is placed below the style
  // folder.
  return SplitPath(name).drive.empty() ? StyleDataPath(name) : std::u16string(name);
}

std::u16string Kelvane_AText::FrameRateVariant(std::u16string_view path) const {
  std::u16string chosen(path);
  // Applies to final renders at 24 to 26 frames per second, both ends included; 23.976 and 30 keep
  // the given path. For "clip_30.avi" the file "clip_25.avi" is tried, and it is chosen only if it
  // exists.
  if (preview == 0 && videoFormat.frameRate >= 24.0f && videoFormat.frameRate <= 26.0f) {
    std::u16string variant(path);
    ReplaceAll(variant, u"_30", u"_25");
    if (WidePathExists(variant)) chosen = variant;
  }
  return chosen;
}

float Kelvane_AText::GetVideoLength(std::u16string_view name) const { return VideoLengthOf(StyleDataPath(name)); }

// Returns the length of the first video stream in seconds, or -1 when the detector cannot be made,
// the file cannot be opened, a query fails or there is no video stream. Callers must test for the
// negative value.
float VideoLengthOf(std::u16string_view path) {
  winplat::ComPtr<IMediaDet> detector;
  if (FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, detector.PutVoid()))) return -1.0f;
  BSTR name = winplat::BstrFromText(path);
  const HRESULT opened = detector->put_Filename(name);
  // Freed before the result is examined, so the early return below does not leak it.
  SysFreeString(name);
  LONG streams = 0;
  if (FAILED(opened) || FAILED(detector->get_OutputStreams(&streams))) return -1.0f;
  for (LONG i = 0; i < streams; ++i) {
    GUID type{};
    // The type and length queries answer for the current stream, so it has to be selected first.
    if (FAILED(detector->put_CurrentStream(i)) || FAILED(detector->get_StreamType(&type))) return -1.0f;
    if (type != MEDIATYPE_Video) continue;
    double length = 0.0;
    return SUCCEEDED(detector->get_StreamLength(&length)) ? static_cast<float>(length) : -1.0f;
  }
  return -1.0f;
}

float Kelvane_AText::GetOverlayTemplateDuration(std::u16string_view name) const {
  return GetAnimationTemplateDuration(styleDirectory, name);
}

bool WidePathExists(std::u16string_view path) {
  // The conversion may fill at most MAX_PATH - 1 bytes, which leaves room for the NUL added below.
  // A longer path makes it return 0 and counts as not existing.
  char narrow[MAX_PATH];
  const int length = WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), narrow,
                                         static_cast<int>(MAX_PATH) - 1, nullptr, nullptr);
  // An empty path also converts to length 0 but goes on as an empty string, for which the
  // attribute query fails, so the answer is false too.
  if (length <= 0 && !path.empty()) return false;
  narrow[length] = '\0';
  // A folder is no file: a look whose file name is empty names the style folder itself.
  const DWORD attributes = GetFileAttributesA(narrow);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes its argument by value because EscapeText works in place; the caller's string is unchanged.
std::u16string EscapeTextString(std::u16string text) {
  EscapeText(text);
  return text;
}
