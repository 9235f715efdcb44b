#include "shell/file_chooser.h"

namespace mirol::shell {
namespace {

std::vector<std::string> chosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  g_autoptr(GListModel) files = gtk_file_chooser_get_files(chooser);
  for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
    g_autoptr(GFile) file = static_cast<GFile*>(g_list_model_get_item(files, i));
    g_autofree char* path = g_file_get_path(file);
    if (path != nullptr && *path != '\0') paths.emplace_back(path);
  }
  return paths;
}

void onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* answer = static_cast<ChooserAnswer*>(data);
  (*answer)(response == GTK_RESPONSE_ACCEPT ? chosenPaths(GTK_FILE_CHOOSER(dialog))
                                            : std::vector<std::string>());
  delete answer;
  g_object_unref(dialog);
}

void startAt(GtkFileChooser* chooser, bool save, const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  if (save) {
    g_autofree char* name = g_file_get_basename(file);
    gtk_file_chooser_set_current_name(chooser, name);
  } else {
    gtk_file_chooser_set_current_folder(chooser, file, nullptr);
  }
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    g_autoptr(GtkFileFilter) entry = gtk_file_filter_new();
    gtk_file_filter_set_name(entry, filter.Name.c_str());
    for (const std::string& pattern : FilterPatterns(filter)) {
      gtk_file_filter_add_pattern(entry, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, entry);
  }
}

}  // namespace

void ShowFileChooser(GtkWindow* parent, bool save, const DialogOptions& options,
                     ChooserAnswer answer) {
  GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options.Directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  // Owned by the response handler, which releases it.
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (!save) gtk_file_chooser_set_select_multiple(chooser, options.Multiple);
  if (!options.DefaultPath.empty()) startAt(chooser, save, options.DefaultPath);
  addFilters(chooser, options.Filters);
  g_signal_connect(native, "response", G_CALLBACK(onResponse),
                   new ChooserAnswer(std::move(answer)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace mirol::shell
