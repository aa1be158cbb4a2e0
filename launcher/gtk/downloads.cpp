/*
 * Routes the engine's downloads and the page's file requests through native GTK dialogs. An
 * accepted download gets a Save, which its signal handlers share: the destination request opens
 * the dialog, the answer creates a temporary file and names it to the engine, and the finish
 * renames that file over the chosen one or removes it. onFinished deletes the Save, so nothing may
 * touch it afterwards. One FileDialogs, owned by the web context, holds what the dialogs have in
 * common, including the flag that admits one save dialog at a time.
 */
#include "downloads.hpp"

#include "save_file.hpp"
#include "save_name.hpp"
#include "warning.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tallimore {
namespace {

// The mask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// What the dialogs of one view need; lives as long as its engine's context.
struct FileDialogs {
  GtkWindow *window; // cleared when the window goes
  const std::string *pageUrl;
  const mode_t fileMode; // what a new file of this process gets: mkstemp's is private
  bool saveDialogOpen = false;

  // With a umask of 022, fileMode becomes 0666 & ~022 = 0644. The weak pointer has GObject set
  // `window` to null when the window is destroyed, which onDecideDestination checks.
  FileDialogs(GtkWindow *owner, const std::string *url)
      : window(owner), pageUrl(url), fileMode(0666 & ~currentUmask()) {
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&window));
  }
  ~FileDialogs() {
    // A cleared pointer means that the registration went with the window.
    if (window)
      g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&window));
  }
  // GObject holds the address of this object's `window`; a copy's pointer would not be cleared.
  FileDialogs(const FileDialogs &) = delete;
  FileDialogs &operator=(const FileDialogs &) = delete;
};

// One download being saved: where the user chose, and the new file written first.
struct Save {
  FileDialogs *dialogs;
  // Empty until the user has accepted a name; onFailed takes that as nothing to report.
  std::string path;
  // Empty until the temporary file exists; onFinished then has nothing to rename or remove.
  std::string partPath;
  bool failed = false;
};

std::string startFolder() {
  return documentsFolder(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir());
}

void sayNotSaved(FileDialogs *dialogs, const std::string &path) {
  showWarning(dialogs->window, saveFailedText(path));
}

// Only records the failure and tells the user; the temporary file and `save` are left to
// onFinished. A cancel stays silent, as it comes from a refusal, from the user or after
// onSaveAnswered has already given its own message.
void onFailed(WebKitDownload *, GError *error, gpointer data) {
  auto *save = static_cast<Save *>(data);
  save->failed = true;
  if (!save->path.empty() &&
      !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    sayNotSaved(save->dialogs, save->path);
}

// Also after a failure, which comes first.
void onFinished(WebKitDownload *download, gpointer data) {
  auto *save = static_cast<Save *>(data);
  // Disconnected before the delete below, so that no later signal of this download reaches a
  // deleted Save.
  g_signal_handlers_disconnect_by_data(download, save);
  if (!save->partPath.empty()) {
    // The chosen file is touched only here, once the download is complete: after a failure the
    // rename is not even tried and an existing file keeps its content.
    const bool replaced =
        !save->failed && g_rename(save->partPath.c_str(), save->path.c_str()) == 0;
    if (!replaced)
      g_unlink(save->partPath.c_str());
    // A failed download was already dealt with in onFailed; this message is for a failed rename.
    if (!replaced && !save->failed)
      sayNotSaved(save->dialogs, save->path);
  }
  delete save;
}

// Carries on where onDecideDestination left off, and releases the dialog and the download
// reference taken there.
void onSaveAnswered(GtkNativeDialog *dialog, int response, gpointer data) {
  auto *download = static_cast<WebKitDownload *>(data);
  auto *save = static_cast<Save *>(g_object_get_data(G_OBJECT(dialog), "save"));
  save->dialogs->saveDialogOpen = false;
  char *chosen = response == GTK_RESPONSE_ACCEPT
                     ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                     : nullptr;
  g_object_unref(dialog);
  // Also null when the dialog was accepted but the choice has no local path. `path` is still empty
  // then, so the cancel gives no message.
  if (!chosen) {
    webkit_download_cancel(download);
  } else {
    save->path = chosen;
    g_free(chosen);
    std::string pattern = partFilePattern(save->path);
    // Fills in the pattern's placeholder in place, so `pattern` afterwards holds the name of the
    // file created.
    const int fd = g_mkstemp(pattern.data());
    if (fd < 0) {
      // The message comes before the cancel because it needs `save`, which the cancel may delete.
      sayNotSaved(save->dialogs, save->path);
      webkit_download_cancel(download); // may end `save`
    } else {
      fchmod(fd, save->dialogs->fileMode);
      close(fd);
      // Stored before the engine gets the destination, so that onFinished can remove the file
      // however the download ends.
      save->partPath = pattern;
      // The engine replaces the empty new file, never the chosen one.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, save->partPath.c_str());
    }
  }
  g_object_unref(download);
}

gboolean onDecideDestination(WebKitDownload *download, char *suggested, gpointer data) {
  auto *save = static_cast<Save *>(data);
  FileDialogs *dialogs = save->dialogs;
  // `path` is still empty here, so onFailed stays silent about this refusal.
  if (!dialogs->window || dialogs->saveDialogOpen) {
    webkit_download_cancel(download);
    return TRUE;
  }
  GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
      "Save File", dialogs->window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The rename in onFinished replaces an existing file without asking, so the dialog has to ask.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, startFolder().c_str());
  gtk_file_chooser_set_current_name(chooser, safeSaveName(suggested ? suggested : "").c_str());
  // The handler's data argument is taken by the download, so `save` travels on the dialog. The
  // extra reference keeps the download alive until the answer.
  g_object_set_data(G_OBJECT(dialog), "save", save);
  g_signal_connect(dialog, "response", G_CALLBACK(onSaveAnswered), g_object_ref(download));
  dialogs->saveDialogOpen = true;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE; // the destination follows the answer
}

void onDownloadStarted(WebKitWebContext *, WebKitDownload *download, gpointer data) {
  auto *dialogs = static_cast<FileDialogs *>(data);
  const char *uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // Refused before a Save exists or a handler is connected, so the cancel leaves nothing to tidy
  // up and shows no message.
  if (!isOwnDownload(uri ? uri : "", *dialogs->pageUrl)) {
    webkit_download_cancel(download);
    return;
  }
  auto *save = new Save{dialogs, {}, {}};
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), save);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), save);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), save);
}

// The request must be answered either way, by a selection or a cancel, since onFileChooser has
// claimed it by returning TRUE.
void onOpenAnswered(GtkNativeDialog *dialog, int response, gpointer data) {
  auto *request = static_cast<WebKitFileChooserRequest *>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList *chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const char *> names;
    for (GSList *item = chosen; item; item = item->next)
      names.push_back(static_cast<const char *>(item->data));
    // The engine expects a null-terminated array. Its entries point into `chosen`, so the list is
    // freed only after the call.
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, names.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  g_object_unref(dialog);
}

gboolean onFileChooser(WebKitWebView *, WebKitFileChooserRequest *request, gpointer data) {
  auto *dialogs = static_cast<FileDialogs *>(data);
  GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
      "Open File", dialogs->window, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser,
                                       webkit_file_chooser_request_get_select_multiple(request));
  // Null when the page does not restrict the types; the dialog then shows every file.
  if (GtkFileFilter *filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(chooser, filter);
  gtk_file_chooser_set_current_folder(chooser, startFolder().c_str());
  // The reference keeps the request alive after this handler returns; onOpenAnswered releases it.
  g_signal_connect(dialog, "response", G_CALLBACK(onOpenAnswered), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

} // namespace

void useDesktopFileDialogs(WebKitWebView *view, GtkWindow *window, const std::string *pageUrl) {
  auto *dialogs = new FileDialogs(window, pageUrl);
  WebKitWebContext *context = webkit_web_view_get_context(view);
  // Call once per context: setting this key again would delete the FileDialogs that the earlier
  // handlers still use.
  g_object_set_data_full(G_OBJECT(context), "tallimore-file-dialogs", dialogs,
                         [](gpointer data) { delete static_cast<FileDialogs *>(data); });
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), dialogs);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onFileChooser), dialogs);
}

} // namespace tallimore
