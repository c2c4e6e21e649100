// One transition rendered frame after frame between two inputs, two ways: through the
// transition object, hosted as the editing services host it (created by class through the
// registry, sited in a transform factory, set up with memory surfaces of one format and
// executed at each frame's progress), or directly through the engine library's exports, with
// the frames' bytes handed over as the object hands them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dxt/surface.h"
#include "platform/dxt/transform_factory.h"
#include "tools/orv-render/engine_binding.h"
#include "tools/orv-transition/format_frame.h"

// Both renderers render at this quality.
inline constexpr float kRenderQuality = 1.0f;

class ObjectRenderer {
 public:
  // The object of the module registered in this process's registry, with a task manager of
  // processors workers (0: one per processor), surfaces of the format and size, and both
  // inputs bound. The thread must have entered the component layer. Null with the reason.
  static std::unique_ptr<ObjectRenderer> Create(DXSAMPLEFORMATENUM format, int width, int height, ULONG processors,
                                                std::string* error);

  // The effect as a record, given as a host's parameters.
  bool UseRecord(const std::vector<std::uint8_t>& record, std::string* error);
  // The effect by its store path, set by name through dispatch as a timeline's property is.
  bool UseName(const std::string& path, std::string* error);
  // One frame at progress: the inputs into their surfaces, the transform executed, the output
  // surface's bytes into out.
  bool Render(double progress, const FormatFrame& a, const FormatFrame& b, FormatFrame* out, std::string* error);

  IDXTransform* transform() const { return transform_.Get(); }
  IDXSurface* output() const { return output_.Get(); }

 private:
  ObjectRenderer() = default;

  winplat::ComPtr<IDXTransformFactory> factory_;
  winplat::ComPtr<IDXTransform> transform_;
  winplat::ComPtr<IDXSurface> input_a_;
  winplat::ComPtr<IDXSurface> input_b_;
  winplat::ComPtr<IDXSurface> output_;
};

class DirectRenderer {
 public:
  // The engine library at path (a file-system or Windows path), with a render handle.
  static std::unique_ptr<DirectRenderer> Create(const std::string& engine_path, std::string* error);
  ~DirectRenderer();
  DirectRenderer(const DirectRenderer&) = delete;
  DirectRenderer& operator=(const DirectRenderer&) = delete;

  bool UseRecord(const std::vector<std::uint8_t>& record, std::string* error);
  bool UseName(const std::string& path, std::string* error);
  // One frame: formats the engine reads and writes directly go as they are, the others
  // through premultiplied 32-bit buffers, as the object does.
  bool Render(double progress, const FormatFrame& a, const FormatFrame& b, FormatFrame* out, std::string* error);

 private:
  DirectRenderer() = default;

  EngineBinding engine_;
  FxHandle handle_ = nullptr;
  std::vector<std::uint8_t> record_;  // obtained again each frame, as the object does
};

// Sets a text value of the engine's machine-wide key in this process's registry: true, or
// false with the reason.
bool HostRegistryName(const char* value, const std::string& text, std::string* error);

// Makes registry_file (a file-system path in an existing folder) the registry of this
// process, a fresh one that names the engine library at engine_path and, when store_folder is
// not empty, the effect store; then registers the transition module at module_path into it.
// True, or false with the reason.
bool HostRegistryPrepare(const std::string& registry_file, const std::string& engine_path,
                         const std::string& module_path, const std::string& store_folder, std::string* error);
