// The system's save dialog (IFileSaveDialog), for a file the page offers.
#include "save_dialog.hpp"

#include "downloads.hpp"

#include <shlobj.h>
#include <shobjidl.h>

namespace tallimore::win32 {

namespace {

// Releases a COM object when it goes out of scope.
template <typename T> struct Owned {
  T *object = nullptr;
  Owned() = default;
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() {
    if (object != nullptr)
      object->Release();
  }
  void **put() { return reinterpret_cast<void **>(&object); }
  T *operator->() const { return object; }
};

} // namespace

std::wstring chooseSavePath(HWND owner, const std::wstring &name) {
  Owned<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileSaveDialog, dialog.put())) ||
      dialog.object == nullptr)
    return {};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Only a file in the file system, never one that cannot be written; an existing one
  // only after the user confirms.
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN |
                     FOS_PATHMUSTEXIST);
  dialog->SetFileName(name.c_str());
  // A name typed without an extension keeps the file's own.
  if (const std::wstring extension(extensionOf(name)); !extension.empty())
    dialog->SetDefaultExtension(extension.c_str());
  Owned<IShellItem> documents;
  if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                                     documents.put())) &&
      documents.object != nullptr)
    dialog->SetFolder(documents.object);
  Owned<IShellItem> chosen;
  if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(&chosen.object)) ||
      chosen.object == nullptr)
    return {};
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
    return {};
  std::wstring result(path);
  CoTaskMemFree(path);
  return result;
}

} // namespace tallimore::win32
