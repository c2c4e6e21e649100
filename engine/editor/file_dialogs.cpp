// The choosers of picture files, effect description files and folders.
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/graphics_file_check.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/imageio/image_file_info.h"
#include "engine/editor/dialog_kit.h"
#include "engine/editor/editor_dialog.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/menu_table.h"
#include "engine/editor/preview_control.h"
#include "engine/store/editor_context.h"
#include "engine/store/settings_file.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/win/path_map.h"
#include "platform/ui/shell.h"

namespace {

constexpr std::uint32_t kFileBuffer = 1024;
constexpr std::uint32_t kPathBuffer = 2048;
constexpr const char* kDefaultFolder = "C:\\";
constexpr int kPictureTemplate = 6;
constexpr int kPicturePreview = 101;
constexpr int kPictureInfo = 102;

// Pairs of a shown name and its patterns, each ended by a zero; the literal's own closing zero
// gives the second one that ends the list. A new extension belongs both in its own row and in the
// first one.
constexpr char kPictureFilter[] =
    "All graphics\0*.gif;*.tif;*.tiff;*.png;*.jpg;*.jpeg;*.jpe;*.bmp;*.tga;*.ppm;*.pgm;*.sgi;*.avi;*.asf;*.wmv;*.mpg;"
    "*.mpeg\0"
    "AVI   { *.avi; *.asf; *.wmv; *.mpg; *.mpeg }\0*.avi;*.asf;*.wmv;*.mpg;*.mpeg\0"
    "BMP   { *.bmp }\0*.bmp\0"
    "GIF   { *.gif }\0*.gif\0"
    "JPG   { *.jpg; *.jpeg; *.jpe }\0*.jpg;*.jpeg;*.jpe\0"
    "PNG   { *.png }\0*.png\0"
    "PPM   { *.ppm; *.pgm }\0*.ppm;*.pgm\0"
    "SGI   { *.sgi }\0*.sgi\0"
    "TGA   { *.tga }\0*.tga\0"
    "TIF   { *.tif; *.tiff }\0*.tif;*.tiff\0";
constexpr char kSettingsFilter[] = "Orvalis { *.dat }\0*.dat\0";

// The picture chooser's extension: a preview of the selected file and what it holds.
const DLGITEMTEMPLATE kPictureItems[] = {
    {WS_CHILD | WS_VISIBLE, 0, 6, 4, 80, 60, kPicturePreview, kWinViewClass, ""},
    {WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE, 92, 4, 150, 60, kPictureInfo, WC_EDITA, ""},
};
// DS_CONTROL and WS_CHILD let the chooser host this dialog inside its own window. The preview's
// window class has to be registered before the chooser opens.
const DLGTEMPLATE kPictureDialog{DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, std::size(kPictureItems),
                                 0, 0, 250, 68, nullptr, "", 8, "MS Sans Serif", kPictureItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kPictureTemplate), &kPictureDialog, DialogTemplateSize(kPictureDialog)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

struct PictureHookState {
  EditorContext* context;
  bool colour;
};
// Read by the hook procedure, so SelectGraphicsFile fills it right before it opens the chooser.
PictureHookState g_hook;

const char* PlaneText(int planes) {
  switch (planes) {
    case 1: return "(A)";
    case 3: return "(RGB)";
    case 4: return "(RGBA)";
    default: return "*** unknown ***";
  }
}

// For pictures used as a mask: 4 planes take the alpha plane, 1 plane is used directly, and other
// counts, such as the 3 of RGB, are described as turned to grey.
const char* MaskUse(int planes) {
  if (planes == 4) return "use only plane 4 (Alpha-Datas)";
  if (planes == 1) return "use plane 1 (Alpha-Datas)";
  return "compute grayscale";
}

UINT_PTR GraphicsFileHookProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dialog, kPicturePreview, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(g_hook.context));
    return 1;
  }
  if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lparam)->code != CDN_SELCHANGE) return 0;
  // Starts empty so that a failed query reads as nothing selected. The hook's dialog is a child of
  // the chooser, so the query goes to its parent.
  char path[kPathBuffer] = "";
  SendMessageA(GetParent(dialog), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  if (!path[0] || FileIsDirectory(path)) {
    DialogSetText(g_hook.context, dialog, kPictureInfo, "", 1);
    WinViewClear(dialog, kPicturePreview, 1);
    return 0;
  }
  ImageInfo info{};
  std::string text = "unknown format";
  // A file that cannot be read keeps the text set above, and its path still goes to the preview.
  if (ImageFileInfo(path, &info)) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "Width\t=%4d\nHeight\t=%4d\nFrames\t=%4d\nPlanes\t=%d %s\n\n%s\n\n%s\n\n",
                  info.width, info.height, info.frames, info.planes, PlaneText(info.planes), info.format_name,
                  g_hook.colour ? "" : MaskUse(info.planes));
    text = buffer;
  }
  DialogSetText(g_hook.context, dialog, kPictureInfo, text.c_str(), 1);
  WinViewSetImageFile(dialog, kPicturePreview, path, g_hook.colour, 1);
  return 0;
}

// The chooser's common fields.
void FillDialog(OPENFILENAMEA* ofn, const FileRequest* request, char* file, const char* folder, const char* filter) {
  *ofn = {};
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = request->owner;
  ofn->lpstrFilter = filter;
  ofn->nFilterIndex = 1;
  // Both input and output: it holds the proposed name and receives the chosen path, and must have
  // kFileBuffer bytes.
  ofn->lpstrFile = file;
  ofn->nMaxFile = kFileBuffer;
  ofn->lpstrInitialDir = folder;
  ofn->lpstrTitle = request->title;
  ofn->Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
}

// Whether two Windows paths name the same existing file, however they are spelt.
bool SameFile(const char* a, const char* b) {
  winplat::MappedPath ma;
  winplat::MappedPath mb;
  if (!winplat::MapPath(a, &ma) || !winplat::MapPath(b, &mb)) return false;
  std::error_code error;
  // With an error code given, a file that does not exist yields false instead of an exception, so
  // a new export name counts as different.
  return std::filesystem::equivalent(ma.path, mb.path, error);
}

}  // namespace

void FileRequestSplit(const char* path, char* folder, std::uint32_t folder_size, char* name, std::uint32_t name_size) {
  std::snprintf(name, name_size, "%s", path ? PathFilePart(path) : "");
  const std::size_t folder_length = path ? static_cast<std::size_t>(PathFilePart(path) - path) : 0;
  if (!folder_length) {
    std::snprintf(folder, folder_size, "%s", kDefaultFolder);
  } else {
    std::snprintf(folder, folder_size, "%.*s", static_cast<int>(folder_length), path);
  }
}

void SettingsFileExtension(char* path, std::uint32_t size) {
  char* name = PathFilePart(path);
  // Looked for in the file name alone, so a dot in a folder stays: c:\a.b\fx becomes
  // c:\a.b\fx.dat, and fx.old.txt becomes fx.old.dat.
  char* dot = std::strrchr(name, '.');
  if (dot) *dot = '\0';
  const std::size_t length = std::strlen(path);
  // The 5 bytes are the extension and its closing zero; without room for them the path is left
  // without an extension.
  if (length + 5 <= size) std::memcpy(path + length, ".dat", 5);
}

int GraphicsFileCheckReport(EditorContext* context, HWND window, const char* path) {
  switch (GraphicsFileCheck(path)) {
    case 0: return 1;
    case 1: ShowError(context, window, "File <%s>\nist nicht vorhanden", path); return 0;
    case 3: ShowError(context, window, "File <%s>\nist nicht ladbar,\nunbekanntes Format", path); return 0;
    default: ShowError(context, window, "File <%s>\nhas unknown file-type", path); return 0;
  }
}

int SelectGraphicsFile(EditorContext* context, FileRequest* request) {
  char folder[kPathBuffer];
  char file[kFileBuffer];
  FileRequestSplit(request->initial_path, folder, sizeof folder, file, sizeof file);
  // A bare name of a picture search directory starts the chooser where the file is, or at its
  // nearest existing folder.
  if (file[0]) {
    const char* canonical = CatalogueCanonicalName(file);
    if (canonical && std::strcmp(canonical, file) != 0) {
      char found[kPathBuffer];
      std::snprintf(found, sizeof found, "%s", canonical);
      if (!FileExists(found)) {
        // One folder level off at a time until an existing folder is left, or nothing.
        *PathFilePart(found) = '\0';
        while (found[0] && !FileIsDirectory(found)) {
          const std::size_t before = std::strlen(found);
          std::size_t n = before;
          while (n && (found[n - 1] == '\\' || found[n - 1] == '/')) found[--n] = '\0';
          *PathFilePart(found) = '\0';
          // A round that removed nothing would repeat forever, so the path is emptied; the split
          // below then falls back to the default folder.
          if (std::strlen(found) == before) found[0] = '\0';
        }
      }
      FileRequestSplit(found, folder, sizeof folder, file, sizeof file);
    }
  }
  const bool save = request->flags & FILE_REQUEST_PICTURE_SAVE;
  OPENFILENAMEA ofn;
  FillDialog(&ofn, request, file, folder, kPictureFilter);
  BOOL chosen;
  if (save) {
    chosen = GetSaveFileNameA(&ofn);
  } else {
    g_hook = {context, (request->flags & FILE_REQUEST_PICTURE_COLOUR) != 0};
    // The extension's template is registered for this module, which is found from the address of a
    // function inside it.
    ofn.hInstance = winplat::ModuleOfAddress(reinterpret_cast<const void*>(&SelectGraphicsFile));
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpfnHook = GraphicsFileHookProc;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kPictureTemplate);
    chosen = GetOpenFileNameA(&ofn);
  }
  if (!chosen) return 0;
  // Stored before the check, so the request holds the chosen path even when the check reports an
  // error and 0 is returned.
  ContextStringSet(context, &request->result, file);
  // A file to be saved need not exist yet, and a name with @ skips the check as well.
  if (save || std::strchr(file, '@')) return 1;
  return GraphicsFileCheckReport(context, request->owner, file);
}

int SettingsFileDialog(EditorContext* context, FileRequest* request) {
  char folder[kPathBuffer];
  char file[kFileBuffer];
  // An earlier result goes before the initial path, so the chooser reopens at the last choice.
  FileRequestSplit(request->result ? request->result : request->initial_path, folder, sizeof folder, file,
                   sizeof file);
  const bool open = request->flags & FILE_REQUEST_OPEN;
  OPENFILENAMEA ofn;
  FillDialog(&ofn, request, file, folder, kSettingsFilter);
  if (!open) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (!(open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn))) return 0;
  // Keeps the name as the chooser saw it: fx turns into fx.dat, which the chooser did not ask
  // about, while fx.dat stays equal and is not asked about twice.
  char chosen[kFileBuffer];
  std::snprintf(chosen, sizeof chosen, "%s", file);
  SettingsFileExtension(file, sizeof file);
  if (!open) {
    // An export never replaces the store's own file, which the session writes at its close.
    if (SettingsFilePath()[0] && SameFile(file, SettingsFilePath())) {
      ShowError(context, request->owner, "File <%s>\nis the open settings file", file);
      return 0;
    }
    // The chooser asked about the name as typed; the name with its extension is asked here.
    if (std::strcmp(chosen, file) != 0 && FileExists(file) &&
        !AskOkCancel(context, request->owner, "%s already exists.\nDo you want to replace it?", file))
      return 0;
  }
  // Reached after the refusals above, so a refused export leaves the earlier result in place.
  ContextStringSet(context, &request->result, file);
  return 1;
}

int PickFolder(EditorContext* context, FileRequest* request) {
  IMalloc* allocator = nullptr;
  if (SHGetMalloc(&allocator) != 0 || !allocator) return 0;
  char display[MAX_PATH] = "";
  BROWSEINFOA browse{};
  browse.hwndOwner = request->owner;
  browse.pszDisplayName = display;
  browse.lpszTitle = request->title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  if (request->initial_path && request->initial_path[0]) {
    // The tree can take a selection once its window exists, which BFFM_INITIALIZED reports; TRUE
    // says that data is a path and not an item list. The lambda captures nothing, as it must to
    // serve as a plain callback.
    browse.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) {
      if (message == BFFM_INITIALIZED) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
      return 0;
    };
    browse.lParam = reinterpret_cast<LPARAM>(request->initial_path);
  }
  LPITEMIDLIST list = SHBrowseForFolderA(&browse);
  if (!list) {
    allocator->Release();
    return 0;
  }
  char path[MAX_PATH] = "";
  // A folder whose path cannot be had is no folder chosen.
  const bool converted = SHGetPathFromIDListA(list, path);
  if (converted) ContextStringSet(context, &request->result, path);
  // The list came from the shell's allocator, so it is freed through it before the allocator is
  // released.
  allocator->Free(list);
  allocator->Release();
  return converted ? 1 : 0;
}

int PickFileOrFolder(EditorContext* context, FileRequest* request) {
  static const MenuRow kRows[] = {{"Datei w\xE4hlen ...", MENU_ITEM, 1, nullptr},
                                  {"Verzeichnis w\xE4hlen ...", MENU_ITEM, 2, nullptr},
                                  {nullptr, 0, 0, nullptr}};
  POINT at{};
  DialogGetItemOrigin(request->owner, request->anchor, &at);
  // The numbers are the command ids of the rows above; an answer other than these two counts as
  // nothing chosen.
  switch (MenuTrack(context, request->owner, kRows, at.x, at.y)) {
    case 1: return SelectGraphicsFile(context, request);
    case 2: return PickFolder(context, request);
    default: return 0;
  }
}
