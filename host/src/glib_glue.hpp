#pragma once
// Ownership of GLib objects and the one place that includes the toolkit headers.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace zandrel {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// Takes over a reference the caller already owns (a "new" or "full transfer" return).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GObjectPtr<T> adoptGObject(T* object) noexcept {
    return GObjectPtr<T>(object);
}

struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace zandrel
