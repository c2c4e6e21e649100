// The engine-wide caches, alive from library load to unload: the render cache that the layer
// compiler binds its programs to, and the file catalogue.
#pragma once

struct RenderCache;

// The engine-wide render cache, or null when there is none.
RenderCache* EngineCache();
// Makes the engine-wide render cache, sized by the stored graphics budget, and then the
// catalogue whether or not the cache was made; non-zero when both exist.
int EngineCachesCreate();
// Frees the engine-wide render cache with everything in it, then the catalogue.
void EngineCachesDestroy();
// Drops every cached picture that nobody holds.
void EngineCacheTrim();
