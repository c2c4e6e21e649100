/*
 * Renders a transition frame from two pictures by two routes: through the COM transform object, or
 * straight through the engine's bound functions. Both take an effect as a record or a store path,
 * then a progress and two frames, and give a frame of the first input's format and size. The
 * object route copies pixels through surfaces made once in Create; the direct route points the
 * engine at the frames' bytes or at converted 32-bit copies. The registry setup at the end has to
 * come before the object route, which makes its transition by class id.
 */
#include "tools/orv-transition/renderers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/com/dispatch.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/dxt/sample_formats.h"
#include "platform/dxt/transform_factory.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-render/store_effect_path.h"
#include "tools/orv-render/store_registry.h"
#include "transition/engine_binding.h"
#include "transition/host_effect_interfaces.h"
#include "transition/orvalis_ids.h"

using winplat::ComPtr;

namespace {

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Returns true on failure, so a chain with || stops at the first bad call and keeps its message.
// On success *error is left as it was.
bool Failed(HRESULT hr, const std::string& what, std::string* error) {
  if (SUCCEEDED(hr)) return false;
  *error = what + " failed with " + Hex(hr);
  return true;
}

// The formats whose bytes go to the engine without conversion. Each needs its right answer in
// EngineFormat: a format added only here would be passed off as BGRA by the default there.
bool NativeFormat(DXSAMPLEFORMATENUM format) {
  return format == DXPF_PMARGB32 || format == DXPF_RGB32 || format == DXPF_RGB24;
}

std::uint32_t EngineFormat(DXSAMPLEFORMATENUM format) {
  switch (format) {
    case DXPF_RGB32: return RENDER_FORMAT_BGRX;
    case DXPF_RGB24: return RENDER_FORMAT_BGR24;
    default: return RENDER_FORMAT_BGRA;
  }
}

// The surface's pixels and the frame's bytes, row for row, in one direction or the other.
HRESULT CopyRows(IDXSurface* surface, FormatFrame* frame, bool into_surface) {
  // The lock lasts as long as this pointer, so the surface is unlocked on return, before the
  // transform or another copy needs it. A read-write pointer also serves as the read pointer used
  // here.
  ComPtr<IDXARGBReadPtr> lock;
  const HRESULT hr = surface->LockSurface(nullptr, INFINITE, into_surface ? DXLOCKF_READWRITE : DXLOCKF_READ,
                                          into_surface ? IID_IDXARGBReadWritePtr : IID_IDXARGBReadPtr,
                                          lock.PutVoid(), nullptr);
  if (FAILED(hr)) return hr;
  DXNATIVETYPEINFO info{};
  lock->GetNativeType(&info);
  // Rows can be padded differently on the two sides, so only the shorter pitch is copied: 9 and 12
  // bytes give 9. The loop below runs over the frame's height without asking the surface, so the
  // frame must have the size the surfaces were created with.
  const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(frame->pitch), info.lPitch);
  for (int y = 0; y < frame->height; ++y) {
    BYTE* pixels = info.pFirstByte + static_cast<std::ptrdiff_t>(y) * info.lPitch;
    if (into_surface)
      std::memcpy(pixels, frame->row(y), row);
    else
      std::memcpy(frame->row(y), pixels, row);
  }
  return S_OK;
}

// A frame as the engine takes it: its bytes, or a premultiplied 32-bit copy of its samples.
struct EngineFrame {
  // Empty when pixels points into the caller's frame, otherwise the owner of what pixels points
  // to. Moving the struct keeps the pointer good; a copy would still point into the first one's
  // buffer.
  std::vector<DXBASESAMPLE> buffer;
  std::uint8_t* pixels;
  std::int32_t pitch;
  std::uint32_t format;
};

// The result borrows the frame's bytes for a native format, so the frame must outlive it. The
// const_cast lets the same function serve the output, which the engine writes through this
// pointer.
EngineFrame ForEngine(const FormatFrame& frame) {
  if (NativeFormat(frame.format))
    return {{}, const_cast<std::uint8_t*>(frame.bytes.data()), frame.pitch, EngineFormat(frame.format)};
  // The copy has no padding: a 5 by 2 frame takes 10 samples with a pitch of 20 bytes.
  EngineFrame e{std::vector<DXBASESAMPLE>(static_cast<std::size_t>(frame.width) * frame.height), nullptr,
                4 * frame.width, RENDER_FORMAT_BGRA};
  for (int y = 0; y < frame.height; ++y)
    winplat::UnpackSamples(frame.format, frame.row(y), static_cast<ULONG>(frame.width), true,
                           e.buffer.data() + static_cast<std::ptrdiff_t>(y) * frame.width);
  // Taken only after the buffer has its final size, since a reallocation would leave the pointer
  // dangling.
  e.pixels = reinterpret_cast<std::uint8_t*>(e.buffer.data());
  return e;
}

// Goes through the narrow store path first, so the object is given the same name that
// DirectRenderer::UseName passes to the engine. A zero length is an error to MultiByteToWideChar,
// hence the test for an empty name.
std::u16string Wide(const std::string& utf8) {
  const std::string narrow = StorePathNarrow(utf8);
  std::u16string wide(narrow.size(), u'\0');
  if (!narrow.empty())
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(),
                        static_cast<int>(wide.size()));
  return wide;
}

}  // namespace

// ---- Through the object --------------------------------------------------------------------

std::unique_ptr<ObjectRenderer> ObjectRenderer::Create(DXSAMPLEFORMATENUM format, int width, int height,
                                                       ULONG processors, std::string* error) {
  std::unique_ptr<ObjectRenderer> r(new ObjectRenderer);
  if (Failed(winplat::CreateTransformFactory(processors, r->factory_.Put()), "the transform factory", error) ||
      Failed(CoCreateInstance(CLSID_DXTOrvalis, nullptr, CLSCTX_INPROC_SERVER, IID_IDXTransform,
                              r->transform_.PutVoid()),
             "creating the transition", error))
    return nullptr;
  // The site is given before Setup, so the transform already has its factory when it is handed the
  // surfaces.
  ComPtr<IObjectWithSite> sited;
  if (Failed(r->transform_.As(&sited), "the transition's site", error) ||
      Failed(sited->SetSite(r->factory_.Get()), "siting the transition", error))
    return nullptr;
  for (ComPtr<IDXSurface>* s : {&r->input_a_, &r->input_b_, &r->output_}) {
    if (Failed(winplat::CreateMemorySurface(format, static_cast<ULONG>(width), static_cast<ULONG>(height),
                                            IID_IDXSurface, s->PutVoid()),
               "a surface", error))
      return nullptr;
  }
  // The order in this array decides which surface is input A and which is B. Render later writes
  // to the same surfaces, so they are kept as members and Setup is done just once.
  IUnknown* inputs[] = {r->input_a_.Get(), r->input_b_.Get()};
  IUnknown* output = r->output_.Get();
  if (Failed(r->transform_->Setup(inputs, 2, &output, 1, 0), "setting the transition up", error) ||
      Failed(r->transform_->SetQuality(kRenderQuality), "the quality", error))
    return nullptr;
  return r;
}

bool ObjectRenderer::UseRecord(const std::vector<std::uint8_t>& record, std::string* error) {
  // Checked before the copy below, which has no bound of its own.
  if (record.size() > kParamRecordMax) {
    *error = "the record has " + std::to_string(record.size()) + " bytes; the transition takes at most 4096";
    return false;
  }
  ComPtr<IHostEffectParams> params;
  auto value = std::make_unique<ParamRecord>();
  value->length = static_cast<std::uint32_t>(record.size());
  std::copy(record.begin(), record.end(), value->data);
  return !Failed(transform_.As(&params), "the transition's parameters", error) &&
         !Failed(params->SetParams(value.get()), "setting the record", error);
}

bool ObjectRenderer::UseName(const std::string& path, std::string* error) {
  ComPtr<IDispatch> dispatch;
  if (Failed(transform_.As(&dispatch), "the transition's dispatch", error)) return false;
  OLECHAR name[] = u"FxName";
  LPOLESTR names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  if (Failed(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), "the property FxName", error))
    return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = winplat::BstrFromText(Wide(path));
  // A property put must pass its value as a named argument with this id; as a plain positional
  // argument it would not be a valid put.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  const HRESULT hr =
      dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  // The variant owns the string, so it is cleared before the result is examined and is freed on
  // failure too.
  VariantClear(&value);
  return !Failed(hr, "setting FxName", error);
}

// Both inputs are copied in before Execute and the output is read after it. The casts on a and b
// are harmless because CopyRows only reads the frame when it writes to the surface.
bool ObjectRenderer::Render(double progress, const FormatFrame& a, const FormatFrame& b, FormatFrame* out,
                            std::string* error) {
  ComPtr<IDXEffect> effect;
  if (Failed(CopyRows(input_a_.Get(), const_cast<FormatFrame*>(&a), true), "writing input A", error) ||
      Failed(CopyRows(input_b_.Get(), const_cast<FormatFrame*>(&b), true), "writing input B", error) ||
      Failed(transform_.As(&effect), "the transition's effect", error) ||
      Failed(effect->put_Progress(static_cast<float>(progress)), "the progress", error) ||
      Failed(transform_->Execute(nullptr, nullptr, nullptr), "the frame", error))
    return false;
  *out = FormatFrame(a.format, a.width, a.height);
  return !Failed(CopyRows(output_.Get(), out, false), "reading the output", error);
}

// ---- Through the exports -------------------------------------------------------------------

std::unique_ptr<DirectRenderer> DirectRenderer::Create(const std::string& engine_path, std::string* error) {
  std::unique_ptr<DirectRenderer> r(new DirectRenderer);
  if (!EngineBind(engine_path, &r->engine_, error) || !EngineBindStore(&r->engine_, error)) return nullptr;
  r->handle_ = r->engine_.new_fx();
  if (!r->handle_) {
    *error = "the engine gives no render handle";
    return nullptr;
  }
  return r;
}

// Also runs when Create gives up half way, hence the test of the handle. The handle goes back
// before the unbinding, because free_fx is itself one of the bound functions.
DirectRenderer::~DirectRenderer() {
  if (handle_) engine_.free_fx(handle_);
  EngineUnbind(&engine_);
}

bool DirectRenderer::UseRecord(const std::vector<std::uint8_t>& record, std::string* error) {
  if (record.size() > kParamRecordMax) {
    *error = "the record has " + std::to_string(record.size()) + " bytes; the transition takes at most 4096";
    return false;
  }
  // Only stored here: the engine sees the record in Render, so a refusal shows up there. An empty
  // record makes Render use whatever effect the handle already holds.
  record_ = record;
  return true;
}

bool DirectRenderer::UseName(const std::string& path, std::string* error) {
  // A record left from before would win over the name in Render. Unlike a record, the named effect
  // is loaded at once and serves all later frames.
  record_.clear();
  if (engine_.set_store_type(handle_, 2) && engine_.obtain_by_name(handle_, StorePathNarrow(path).c_str())) return true;
  *error = "the engine refuses the path " + path;
  return false;
}

bool DirectRenderer::Render(double progress, const FormatFrame& a, const FormatFrame& b, FormatFrame* out,
                            std::string* error) {
  // A record is obtained and released around every single frame, while a named effect stays on the
  // handle.
  const bool by_record = !record_.empty();
  if (by_record && !engine_.obtain_fx(handle_, record_.data(), static_cast<std::uint32_t>(record_.size()))) {
    *error = "the engine refuses the record";
    return false;
  }
  *out = FormatFrame(a.format, a.width, a.height);
  // For a native format target points straight into *out, so the engine writes the result in
  // place. *out must therefore not be reassigned before the render is over.
  EngineFrame in_a = ForEngine(a), in_b = ForEngine(b), target = ForEngine(*out);
  const auto w = static_cast<std::uint32_t>(a.width), h = static_cast<std::uint32_t>(a.height);
  const RenderFxInput input_a{RENDER_INPUT_A, in_a.format, in_a.pixels, in_a.pitch, w, h};
  const RenderFxInput input_b{RENDER_INPUT_B, in_b.format, in_b.pixels, in_b.pitch, w, h};
  const RenderFxOutput output{target.format, target.pixels, target.pitch, w, h};
  // The object's progress is a float.
  const RenderFxInfo info{0, static_cast<double>(static_cast<float>(progress)), kRenderQuality, 0};
  // The first refusal skips the remaining calls, but the result is kept so that the record is
  // released below before the error return.
  const bool ok = engine_.begin_render(handle_) && engine_.set_input(handle_, &input_a) &&
                  engine_.set_input(handle_, &input_b) && engine_.set_output(handle_, &output) &&
                  engine_.set_info(handle_, &info) && engine_.render(handle_);
  if (by_record) engine_.release_fx(handle_);
  if (!ok) {
    *error = "the engine refuses the frame";
    return false;
  }
  // A filled buffer means the engine drew into a 32-bit copy, which is packed back into the
  // output's format row by row. An empty one means the pixels are already in *out.
  if (!target.buffer.empty()) {
    for (int y = 0; y < out->height; ++y)
      winplat::PackSamples(out->format, target.buffer.data() + static_cast<std::ptrdiff_t>(y) * out->width,
                           static_cast<ULONG>(out->width), true, out->row(y));
  }
  return true;
}

// ---- The registry --------------------------------------------------------------------------

bool HostRegistryName(const char* value, const std::string& text, std::string* error) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEngineKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &key, nullptr);
  // The length of a REG_SZ value counts its closing zero: "abc" is stored as 4 bytes.
  if (status == ERROR_SUCCESS)
    status = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
  if (key) RegCloseKey(key);
  if (status == ERROR_SUCCESS) return true;
  *error = std::string("the registry cannot hold the value ") + value + " (error " + std::to_string(status) + ")";
  return false;
}

bool HostRegistryPrepare(const std::string& registry_file, const std::string& engine_path,
                         const std::string& module_path, const std::string& store_folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!store_folder.empty()) {
    if (!StoreRegistryPrepare(store_folder, registry_file, error)) return false;
  } else {
    const std::string file = fs::absolute(registry_file, ec).string();
    // Removing a file that does not exist is no error, so a first run passes.
    fs::remove(file, ec);
    if (ec || setenv("ORV_REGISTRY", file.c_str(), 1) != 0) {
      *error = registry_file + ": cannot be made the registry";
      return false;
    }
  }
  std::string engine;
  if (!SampleWindowsPath(fs::absolute(engine_path, ec).string(), &engine)) {
    *error = engine_path + ": no such file";
    return false;
  }
  // Written after the registry file has been chosen above, so that the value lands in that
  // registry, as does the module's registration below.
  if (!HostRegistryName(kEngineValue, engine, error)) return false;
  const HMODULE module = LoadLibraryA(fs::absolute(module_path, ec).string().c_str());
  if (!module) {
    *error = module_path + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const auto register_server = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer"));
  // A module without the export is reported like a failed registration, with 0x80004001. The code
  // is held in hr so that the module can be freed on both paths.
  const HRESULT hr = register_server ? register_server() : E_NOTIMPL;
  FreeLibrary(module);
  return !Failed(hr, module_path + ": registering", error);
}
