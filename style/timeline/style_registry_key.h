// The machine-wide switches of the style modules: values under
// HKEY_LOCAL_MACHINE\SOFTWARE\pelaro Labs\030625\STY040419, only ever read. Readers open the
// key, read one switch and close it again.
#pragma once

#include "platform/win/registry.h"

class StyleRegistryKey {
 public:
  StyleRegistryKey() = default;
  ~StyleRegistryKey() { Close(); }
  StyleRegistryKey(const StyleRegistryKey&) = delete;
  StyleRegistryKey& operator=(const StyleRegistryKey&) = delete;

  // Opens the key for reading; the object stays closed when it cannot.
  void Open();
  // True only when the key is open and the value is exactly four bytes holding 1 (little
  // endian), whatever its type.
  bool IsFlagSet(const char* value_name) const;
  void Close();

 private:
  HKEY key_ = nullptr;
};

// The switch that turns the styles' sound effects off.
constexpr const char* kSoundEffectsDisable = "SoundEffectsDisable";
