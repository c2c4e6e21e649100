// The information dialog: the preview's figures, the memory set aside, the store's size and
// the installed packages; and its variant that lists the packages installed or updated while
// the settings file was read.
#include <string>

#include "engine/core/programs/engine_budget.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/editor_session.h"
#include "engine/editor/file_requests.h"
#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "engine/store/store_identity.h"
#include "engine/store/text_format.h"
#include "platform/ui/window.h"

namespace {

// Control id in the dialog resource that receives the whole text, for both variants.
constexpr int kText = 101;
// Capacity of the string handed to the dialog. ToContext passes it to the allocation and to the
// formatter, so the two must stay equal.
constexpr std::uint32_t kInfoTextSize = 32000;
constexpr std::uint32_t kPackageNameSize = 129;

// Copies the finished text into a string allocated from the context, which InfoProc later releases
// with ContextStringFree. The text goes through "%s", so a percent sign in a package name is not
// read as a format. Answers null when the allocation fails.
char* ToContext(EditorContext* context, const std::string& text) {
  char* out = ContextStringAlloc(context, kInfoTextSize);
  if (out) TextFormatBuffer(out, kInfoTextSize, "%s", text.c_str());
  return out;
}

struct InfoState {
  EditorContext* context;
  bool notice;
};
// InfoProc has no parameter that brings the context, so Run leaves it here. There is one slot,
// hence one dialog at a time.
InfoState g_info;

INT_PTR InfoProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  EditorContext* context = g_info.context;
  switch (message) {
    case WM_INITDIALOG: {
      char* text = g_info.notice ? PackageNoticeText(context) : InfoText(context);
      // Without a text the dialog still opens, with the control left as the resource has it.
      if (text) {
        DialogSetText(context, dialog, kText, text, 1);
        ContextStringFree(context, text);
      }
      DialogInitIcon(context, dialog);
      SetWindowTextA(dialog, "Orvalis");
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        CloseDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void Run(EditorContext* context, HWND owner, bool notice) {
  // Must be set before RunDialog, because WM_INITDIALOG arrives while that call is running and
  // reads both fields.
  g_info = {context, notice};
  RunDialog(kInfoDialogResource, owner, InfoProc);
}

}  // namespace

char* InfoText(EditorContext* context) {
  std::string text = TextFormat("%s  (De)\n\n", kEngineVersionText);
  text += TextFormat("\n(1):\n======\nDer Preview spielt %d Bilder bei %d Bildern pro Sekunde ab.",
                     static_cast<int>(context->preview_frames), static_cast<int>(context->preview_rate));
  // Budgets are divided down from bytes, so 8388608 bytes print as 8192. The escape \xFC is the u
  // umlaut of the Windows code page and ends at the r, which is no hex digit.
  text += TextFormat("\n\nEs werden %D kBytes f\xFCr Preview und %D kBytes f\xFCr Grafiken reserviert.",
                     static_cast<int>(EnginePreviewBudget() / 1024),
                     static_cast<int>(EngineGraphicsBudget() / 1024));
  // A missing store or an empty tree is reported as zero groups and zero effects.
  FxNode* root = context->store ? context->store->root : nullptr;
  text += TextFormat("\n\nEs sind %D Gruppen und %D Effekte geladen.", root ? FxNodeCountGroups(root) : 0,
                     root ? FxNodeCountEffects(root) : 0);
  text += "\n\n(2):\n======\nListe der vorhandenen Pakete:\n";
  char name[kPackageNameSize];
  for (int i = 0; i < kPackageSlots; ++i) {
    // Slots can be empty, so every slot is tried and those without a name are passed over.
    if (!PackageName(context, name, sizeof name, i)) continue;
    text += TextFormat("\n-  %#s  ", name);
    // A package whose version is zero or less is listed by name alone.
    if (PackageVersion(context, i) > 0) text += TextFormat(" wurde als Version %d installiert.", PackageVersion(context, i));
  }
  return ToContext(context, text);
}

char* PackageNoticeText(EditorContext* context) {
  std::string text = "Liste der neu installierten und aktuallisierten Pakete:";
  char name[kPackageNameSize];
  for (int i = 0; i < kPackageSlots; ++i) {
    if (!PackageIsUpdated(context, i) || !PackageName(context, name, sizeof name, i)) continue;
    const int old_version = PackageOldVersion(context, i);
    // An old version of 0 marks a first installation. Going from 3 to 4 prints both numbers, going
    // from 0 to 4 prints only the 4.
    if (old_version) {
      text += TextFormat("\n\n- %#s\n  wurde von %d auf Version %d aktuallisiert.", name, old_version,
                         PackageVersion(context, i));
    } else {
      text += TextFormat("\n\n- %#s\n  wurde als Version %d neu installiert.", name, PackageVersion(context, i));
    }
  }
  return ToContext(context, text);
}

void ShowInfoDialog(EditorContext* context, HWND owner) { Run(context, owner, false); }
void ShowPackageNotice(EditorContext* context, HWND owner) { Run(context, owner, true); }
