#pragma once

// The one way the program connects to GObject signals: a C++ callable of the
// signal's exact C signature, owned by the signal's closure (freed through its
// destroy notify), and a handle that disconnects when it goes away.
//
// C callbacks never let an exception through: the trampoline catches it and
// writes one diagnostic line, and the signal gets the answer its connection
// named for a failure.

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/c_boundary.h"

namespace kestrow::platform {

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
struct SignalClosure;

template <typename Result, typename... Args>
struct SignalClosure<Result(Args...)> {
  using Handler = std::function<Result(Args...)>;

  Handler handler;
  // What the signal answers when the handler fails. Never throws.
  Handler refusal;

  static Result call(Args... args, gpointer data) noexcept {
    auto& closure = *static_cast<SignalClosure*>(data);
    constexpr std::string_view what = "a signal handler failed";
    if constexpr (std::is_void_v<Result>)
      guarded(what, [&] { closure.handler(args...); });
    else
      return guarded(
          what, [&]() noexcept { return closure.refusal(args...); },
          [&] { return closure.handler(args...); });
  }

  static void destroy(gpointer data, GClosure*) noexcept {
    std::unique_ptr<SignalClosure> owned(static_cast<SignalClosure*>(data));
  }
};

template <typename Signature>
struct SignalResult;
template <typename Result, typename... Args>
struct SignalResult<Result(Args...)> {
  using type = Result;
};

template <typename Signature, typename Refusal>
struct IsRefusal;
template <typename Result, typename... Args, typename Refusal>
struct IsRefusal<Result(Args...), Refusal>
    : std::bool_constant<std::is_convertible_v<Refusal, Result> ||
                         std::is_nothrow_invocable_r_v<Result, Refusal, Args...>> {};

template <typename Signature, typename Instance>
SignalConnection connect_closure(Instance* instance, const char* signal,
                                 std::unique_ptr<SignalClosure<Signature>> closure) {
  using Closure = SignalClosure<Signature>;
  gulong id = g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Closure::call),
                                    closure.release(), &Closure::destroy, GConnectFlags{});
  return SignalConnection(instance, id);
}

}  // namespace detail

template <typename Signature>
using signal_result_t = typename detail::SignalResult<Signature>::type;

// connect<void(GtkWidget*)>(window, "destroy", handler): the signature names
// the signal's C arguments without the trailing user data.
template <typename Signature, typename Instance, typename Callable>
requires std::is_void_v<signal_result_t<Signature>> &&
    std::is_constructible_v<std::function<Signature>, Callable>
[[nodiscard]] SignalConnection connect(Instance* instance, const char* signal,
                                       Callable&& callable) {
  auto closure = std::make_unique<detail::SignalClosure<Signature>>();
  closure->handler = std::forward<Callable>(callable);
  return detail::connect_closure<Signature>(instance, signal, std::move(closure));
}

// A signal whose handler answers something names what to answer when the
// handler fails, so that a failure refuses instead of passing for a yes:
// either a value (TRUE for a close request: the window stays) or a noexcept
// callable of the signal's signature (for a policy decision: ignore it, then
// TRUE).
//
//   connect<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event", on_delete, TRUE)
template <typename Signature, typename Instance, typename Callable, typename Refusal>
requires(!std::is_void_v<signal_result_t<Signature>>) &&
    std::is_constructible_v<std::function<Signature>, Callable>&& detail::IsRefusal<Signature,
                                                                                    Refusal>::value
    [[nodiscard]] SignalConnection
    connect(Instance* instance, const char* signal, Callable&& callable, Refusal refusal) {
  using Result = signal_result_t<Signature>;
  auto closure = std::make_unique<detail::SignalClosure<Signature>>();
  closure->handler = std::forward<Callable>(callable);
  if constexpr (std::is_convertible_v<Refusal, Result>) {
    closure->refusal = [value = static_cast<Result>(refusal)](auto&&...) noexcept { return value; };
  } else {
    closure->refusal = std::move(refusal);
  }
  return detail::connect_closure<Signature>(instance, signal, std::move(closure));
}

}  // namespace kestrow::platform
