#pragma once

// Ownership of GObjects and GLib allocations. Every reference the program
// holds goes through one of these, so nothing is unreferenced or freed by hand.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace kestrow::platform {

// A counted reference to a GObject. `retain` takes a new reference and sinks a
// floating one (a freshly made widget); `adopt` takes over a reference the
// caller already owns ("transfer full").
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  ~GObjectPtr() { reset(); }

  static GObjectPtr adopt(T* object) {
    GObjectPtr result;
    result.object_ = object;
    return result;
  }
  static GObjectPtr retain(T* object) {
    if (object) g_object_ref_sink(object);
    return adopt(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  void reset() {
    if (auto* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// unique_ptr for plain GLib allocations, one deleter per type.
struct GLibDeleter {
  void operator()(gchar* text) const { g_free(text); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
  void operator()(GKeyFile* key_file) const { g_key_file_unref(key_file); }
  void operator()(gchar** strv) const { g_strfreev(strv); }
  void operator()(GUri* uri) const { g_uri_unref(uri); }
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
  void operator()(GSource* source) const { g_source_unref(source); }
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
  void operator()(GByteArray* bytes) const { g_byte_array_unref(bytes); }
};

template <typename T>
using GUniquePtr = std::unique_ptr<T, GLibDeleter>;

// For functions that fill a `GError**`: `call(..., GErrorOut(error))`.
class GErrorOut {
 public:
  explicit GErrorOut(GUniquePtr<GError>& target) : target_(target) {}
  ~GErrorOut() { target_.reset(raw_); }
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  operator GError**() { return &raw_; }

 private:
  GUniquePtr<GError>& target_;
  GError* raw_ = nullptr;
};

}  // namespace kestrow::platform
