// Texts that name the engine in what the store writes and says.
#pragma once

// The engine's version text, written into the head of every description file.
inline constexpr const char* kEngineVersionText = "Orvalis Effekt-Engine 2.0";
// The maker's web address, named in description files and in the message about a newer
// version.
inline constexpr const char* kMakerWebAddress = "http://www.kelvane.example/orvalis";
// The language of the engine's texts and of its help and manual files.
inline constexpr const char* kEngineLanguage = "de";
