/*
 * Keeps the one current set of icon functions behind an atomic pointer. It starts at a null
 * provider whose functions do nothing and report failure, and setting null returns to it, so the
 * getter never yields null and callers can use the table unchecked.
 */
#include "engine/store/editor_icons.h"

#include <atomic>

const std::uint16_t kEditorIconResources[kEditorIconCount] = {
    10, 11, 32, 26, 3,  16, 17, 18, 21, 22, 24, 25, 10, 11, 20, 23, 19, 12, 13,
    14, 15, 8,  9,  27, 34, 35, 36, 37, 38, 39, 40, 41, 22, 42, 43, 44, 45,
};

namespace {

ImageListHandle NoList(int, int, int) { return nullptr; }
void NoListDestroy(ImageListHandle) {}
int NoListAdd(ImageListHandle, IconHandle) { return -1; }
IconHandle NoIcon(int) { return nullptr; }
void NoIconRelease(IconHandle) {}

constexpr EditorIconProvider kNullProvider = {NoList, NoListDestroy, NoListAdd, NoIcon, NoIconRelease};

std::atomic<const EditorIconProvider*> g_provider{&kNullProvider};

}  // namespace

void EditorIconProviderSet(const EditorIconProvider* provider) {
  g_provider.store(provider ? provider : &kNullProvider);
}

const EditorIconProvider* EditorIconProviderGet() { return g_provider.load(); }
