#pragma once

// Where a C library calls into the program (a signal, a source, a filter, a
// scheme request, an async reply), no exception may pass: it would end the
// process in the middle of GTK's or the engine's stack. Every such callback
// runs its work through guarded(), which turns a failure into one diagnostic
// line, "kestrow: <what>: <why>", and the answer that refuses.

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/standard_error.h"

namespace kestrow::platform {

namespace detail {

inline void report_failure(std::string_view what, const char* why) noexcept {
  if (why)
    tell({what, ": ", why});
  else
    tell({what});
}

}  // namespace detail

// Runs `work`; when it fails, says so and answers `refusal`: a value of the
// callback's result type, or a noexcept callable that gives one (and may act,
// as a policy decision's refusal ignores the decision first, or a scheme
// request's finishes it with an error).
template <class F, class R>
std::invoke_result_t<F&> guarded(std::string_view what, R refusal, F&& work) noexcept {
  using Result = std::invoke_result_t<F&>;
  // A callable is called even where it would also convert (a lambda to bool).
  constexpr bool refusal_is_callable = std::is_invocable_v<R&>;
  if constexpr (refusal_is_callable)
    static_assert(std::is_nothrow_invocable_r_v<Result, R&>,
                  "a refusal that acts is a noexcept callable giving the callback's answer");
  else
    static_assert(!std::is_void_v<Result> && std::is_convertible_v<R, Result>,
                  "a refusal is the callback's answer");
  try {
    return work();
  } catch (const std::exception& error) {
    detail::report_failure(what, error.what());
  } catch (...) {
    detail::report_failure(what, nullptr);
  }
  if constexpr (refusal_is_callable)
    return refusal();
  else
    return static_cast<Result>(std::move(refusal));
}

// The same for a callback that answers nothing: a failure is only said.
template <class F>
void guarded(std::string_view what, F&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    detail::report_failure(what, error.what());
  } catch (...) {
    detail::report_failure(what, nullptr);
  }
}

}  // namespace kestrow::platform
