/*
 * Shows the desktop's native file choosers for the page and turns what the user picks into the
 * answer of the call that asked. FileService::call checks the arguments, shows a modal chooser and
 * returns while it is still open, so the CommandCall is moved into a heap object that travels as
 * the signal's data. The matching response handler takes that object back, releases the chooser
 * and then resolves or rejects. Cancelling is a normal outcome and resolves with null; rejections
 * are kept for bad arguments, places that are not local and failed reads or writes.
 */
#include "services/file_save.hpp"

#include "glib_glue.hpp"

#include <gtk/gtk.h>

#include <initializer_list>
#include <memory>

namespace zandrel {

std::optional<std::string> suggestedFileName(std::string_view suggested) {
    // A name that names folders ("../x", "/etc/x") keeps only its last part.
    auto slash = suggested.find_last_of('/');
    // The folders go before the dots, since the last part can itself start with one: "a/.b"
    // becomes ".b" and then "b".
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    while (!suggested.empty() && suggested.front() == '.') suggested.remove_prefix(1);
    // "exports/" and "..." have nothing left by now. A NUL inside would cut the name short once it
    // is handed to GTK as a C string, so such a name is refused too.
    if (suggested.empty() || suggested.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(suggested);
}

std::string folderToStartIn(const Json& current, const std::string& fallback) {
    if (!current.is_string()) return fallback;
    // get_ref throws on a value of another type, so the string check has to come first.
    const auto& path = current.get_ref<const std::string&>();
    // A relative path would be tested against the process's working directory, which means nothing
    // to the user, so it falls back before the folder test.
    if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) return fallback;
    return path;
}

namespace {

// The program's window, so that the chooser stays above it and blocks it while open.
GtkWindow* programWindow() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        // GTK's list also holds hidden windows and popups such as menus, which would make poor
        // parents. With no match the result is null and the chooser opens without a parent.
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
            found = window;
            break;
        }
    }
    // Frees the list alone: the windows in it are borrowed, so `found` stays valid.
    g_list_free(windows);
    return found;
}

// What a save needs once the user has answered. FileService::call has returned by then, so the
// text and the call are owned here until onResponse deletes them.
struct PendingSave {
    std::string contents;
    CommandCall call;
};

void onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    // Takes ownership back from the signal's data, so the early returns free it too, and only
    // after the answer has been given.
    std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
    if (response != GTK_RESPONSE_ACCEPT) {
        g_object_unref(dialog);
        return pending->call.resolve(nullptr);
    }
    // The returned string is a copy of its own: it outlives the dialog released on the next line
    // and needs g_free. It is null for a place without a local path.
    char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    g_object_unref(dialog);
    if (!path) return pending->call.reject("the chosen place is not a local file");
    GError* error = nullptr;
    // Written beside the target and renamed over it: a failure never leaves half a file.
    bool written = g_file_set_contents_full(path, pending->contents.data(), static_cast<gssize>(pending->contents.size()),
                                            G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error);
    if (written) {
        pending->call.resolve(Json{{"path", path}});
    } else {
        pending->call.reject(std::string("could not save ") + path + ": " + (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    g_free(path);
}

void onOpenResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<CommandCall> call(static_cast<CommandCall*>(data));
    // A null path has two causes, a cancelled dialog and a file without a local path. The response
    // tells them apart below, so the cancel check must come before the path check.
    char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    g_object_unref(dialog);
    if (response != GTK_RESPONSE_ACCEPT) return call->resolve(nullptr);
    if (!path) return call->reject("the chosen file is not a local file");
    char* base = g_path_get_basename(path);
    std::string name = base;
    g_free(base);
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    bool read = g_file_get_contents(path, &contents, &length, &error);
    g_free(path);
    if (!read) {
        call->reject("could not read " + name + ": " + (error ? error->message : "unknown error"));
        g_clear_error(&error);
        return;
    }
    // Built with the length rather than up to the first NUL, so the check below sees the whole
    // file.
    std::string text(contents, length);
    g_free(contents);
    // JSON text is UTF-8, and the JSON library by default throws when it serializes anything else.
    // Given a length, the check also refuses NUL bytes.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return call->reject(name + " is not a text file");
    call->resolve(Json{{"name", name}, {"contents", std::move(text)}});
}

void addFilter(GtkFileChooserNative* chooser, const char* name, std::initializer_list<const char*> patterns) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    for (const char* pattern : patterns) gtk_file_filter_add_pattern(filter, pattern);
    // The new filter has a floating reference which the chooser takes over, so there is nothing to
    // release here.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
}

// `otherTools`: the files other trackers write, for "IMPORT_FROM"; else the data file's JSON.
void chooseFileToOpen(CommandCall call, bool otherTools) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(otherTools ? "Import from another tool" : "Import", programWindow(),
                                                                GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    if (otherTools) {
        addFilter(chooser, "Task and time files", {"*.json", "*.txt", "*.ics", "*.csv"});
        // The format is told from the content, so a file of any name may be picked.
        addFilter(chooser, "All files", {"*"});
    } else {
        addFilter(chooser, "JSON files", {"*.json"});
    }
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // The download folder is null when the desktop has none configured, and a configured one may
    // have been deleted; both cases start in the home folder.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder && g_file_test(folder, G_FILE_TEST_IS_DIR) ? folder : g_get_home_dir());
    // onOpenResponse deletes this copy and drops the chooser's reference, which belongs to this
    // code and not to GTK. `call` has been moved from and must not be used after this line.
    g_signal_connect(chooser, "response", G_CALLBACK(onOpenResponse), new CommandCall(std::move(call)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void onFolderResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<CommandCall> call(static_cast<CommandCall*>(data));
    char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    g_object_unref(dialog);
    if (response != GTK_RESPONSE_ACCEPT) return call->resolve(nullptr);
    if (!path) return call->reject("the chosen folder is not a local folder");
    // Copied so that the C string can be freed before the answer is given.
    std::string chosen = path;
    g_free(path);
    call->resolve(Json(std::move(chosen)));
}

void chooseFolder(CommandCall call, const Json& current) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Sync folder", programWindow(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), TRUE);
    // The temporary string lives until the end of this statement, long enough for its c_str().
    // `current` is read only here, so the reference need not outlive the call.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folderToStartIn(current, g_get_home_dir()).c_str());
    g_signal_connect(chooser, "response", G_CALLBACK(onFolderResponse), new CommandCall(std::move(call)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void FileService::call(std::string_view command, const Json& args, CommandCall call) {
    if (command == "open_text") {
        auto kind = args.find("kind");
        // Only the exact text "other-tools" selects the wider filters; a missing `kind` or one of
        // another type means the JSON chooser.
        return chooseFileToOpen(std::move(call), kind != args.end() && kind->is_string() && kind->get<std::string>() == "other-tools");
    }
    if (command == "choose_folder") {
        auto current = args.find("current");
        // A missing `current` becomes JSON null, which folderToStartIn answers with the home
        // folder.
        return chooseFolder(std::move(call), current == args.end() ? Json() : *current);
    }
    if (command != "save_text") return call.reject("unknown command " + std::string(command));
    auto name = args.find("suggestedName");
    auto contents = args.find("contents");
    if (name == args.end() || !name->is_string() || contents == args.end() || !contents->is_string())
        return call.reject("save_text needs a suggestedName and contents, both text");
    auto fileName = suggestedFileName(name->get<std::string>());
    if (!fileName) return call.reject("the suggested file name is empty");

    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Export", programWindow(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // onResponse replaces an existing file without asking, so the question has to be put by the
    // chooser.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder && g_file_test(folder, G_FILE_TEST_IS_DIR) ? folder : g_get_home_dir());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), fileName->c_str());
    // `args` is only borrowed, so the text is copied to last until the user answers.
    auto* pending = new PendingSave{contents->get<std::string>(), std::move(call)};
    g_signal_connect(chooser, "response", G_CALLBACK(onResponse), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace zandrel
