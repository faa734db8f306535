#pragma once

// The one way the program connects to GObject signals: a C++ callable of the
// signal's exact C signature, owned by the signal's closure (freed through its
// destroy notify), and a handle that disconnects when it goes away.
//
// C callbacks never let an exception through: the trampoline catches it,
// writes one diagnostic line and returns the type's default value.

#include <glib-object.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace kestrow::host {

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler_id) : handler_id_(handler_id) {
    g_weak_ref_init(&instance_, instance);
    initialised_ = true;
  }
  ~SignalConnection() { disconnect(); }

  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this == &other) return *this;
    disconnect();
    if (other.initialised_) {
      GObject* instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
      g_weak_ref_init(&instance_, instance);
      if (instance) g_object_unref(instance);
      initialised_ = true;
      handler_id_ = std::exchange(other.handler_id_, 0);
      other.disconnect();
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  // Lets the connection live as long as its instance instead of this handle.
  void detach() {
    if (!initialised_) return;
    g_weak_ref_clear(&instance_);
    initialised_ = false;
    handler_id_ = 0;
  }

  void disconnect() {
    if (!initialised_) return;
    if (gpointer instance = g_weak_ref_get(&instance_)) {
      if (handler_id_ != 0 && g_signal_handler_is_connected(instance, handler_id_))
        g_signal_handler_disconnect(instance, handler_id_);
      g_object_unref(instance);
    }
    g_weak_ref_clear(&instance_);
    initialised_ = false;
    handler_id_ = 0;
  }

 private:
  GWeakRef instance_{};
  gulong handler_id_ = 0;
  bool initialised_ = false;
};

namespace detail {

template <typename Signature>
struct SignalTrampoline;

template <typename Result, typename... Args>
struct SignalTrampoline<Result(Args...)> {
  using Handler = std::function<Result(Args...)>;

  static Result call(Args... args, gpointer data) noexcept {
    try {
      return (*static_cast<Handler*>(data))(args...);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kestrow: a signal handler failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "kestrow: a signal handler failed\n");
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
  }

  static void destroy(gpointer data, GClosure*) noexcept {
    std::unique_ptr<Handler> owned(static_cast<Handler*>(data));
  }
};

}  // namespace detail

// connect<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event", handler):
// the signature names the signal's C arguments without the trailing user data.
template <typename Signature, typename Instance, typename Callable>
requires std::is_constructible_v<std::function<Signature>, Callable>
[[nodiscard]] SignalConnection connect(Instance* instance, const char* signal,
                                       Callable&& callable) {
  using Trampoline = detail::SignalTrampoline<Signature>;
  auto handler = std::make_unique<typename Trampoline::Handler>(std::forward<Callable>(callable));
  gulong id =
      g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Trampoline::call),
                            handler.release(), &Trampoline::destroy, GConnectFlags{});
  return SignalConnection(instance, id);
}

}  // namespace kestrow::host
