// The engine's two registry keys and the reading and writing of their values.
//   key 0: HKEY_CURRENT_USER  "Software\Kelvane\Orvalis\DirectShowPlugIn\1.0" (the editor's
//          preview preferences, REG_DWORD)
//   key 1: HKEY_LOCAL_MACHINE "Software\Kelvane\Orvalis\PlugIn\1.0" (paths: "SettingsPath",
//          "SearchPath", "HelpFile", "ManualFile", "store", "namestore", "dsdll",
//          "VideoA-Source", "VideoB-Source"; the host's switches "Field", "fw-framefac")
#pragma once

#include <cstdint>

constexpr int REGISTRY_KEY_USER = 0;
constexpr int REGISTRY_KEY_MACHINE = 1;

// Reads a REG_DWORD; a missing key or value, or one of another type, stores the default.
// 1 when the value was read.
int RegistryReadDword(int key, const char* name, std::uint32_t* out, std::uint32_t fallback);
// Writes a REG_DWORD, making the key when it is missing: 1, or 0.
int RegistryWriteDword(int key, const char* name, std::uint32_t value);
// Reads a REG_SZ of at most size - 1 characters into buffer. A missing or longer value, or one
// of another type, gives the default (the empty text for null) cut at size - 1 characters.
// 1 when the value was read.
int RegistryReadString(int key, const char* name, char* buffer, std::uint32_t size, const char* fallback);
// Writes a REG_SZ with its terminating zero, making the key when it is missing: 1, or 0.
int RegistryWriteString(int key, const char* name, const char* text);
