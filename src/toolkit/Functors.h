// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <memory>
#include <tuple>
#include <utility>

namespace Halvo::SwToolkit {

// A deferred call: a target, one of its member functions and the arguments to pass.
class FunctorAbs {
 public:
  virtual ~FunctorAbs() = default;
  virtual void Execute() = 0;
};

// A deferred call handed to another thread, with who owns it: a borrowed call stays its
// poster's; an owned one is deleted by this value when it goes, whether the call ran or not.
// What that means for calls posted to the window thread is written in FunctorMgr.h.
class PostedCall {
 public:
  PostedCall() = default;  // empty: nothing to run
  static PostedCall Borrowed(FunctorAbs& call) { return PostedCall(&call, false); }
  static PostedCall Owned(std::unique_ptr<FunctorAbs> call) {
    return PostedCall(call.release(), true);
  }

  explicit operator bool() const { return call_ != nullptr; }
  void Execute() const { call_->Execute(); }

 private:
  // No member initializer: that would keep the deleter from being default-constructible
  // inside this class; an empty call value-initializes it (not owned).
  struct Release {
    bool owned;
    void operator()(FunctorAbs* call) const {
      if (owned) {
        delete call;
      }
    }
  };

  PostedCall(FunctorAbs* call, bool owned) : call_(call, Release{owned}) {}

  std::unique_ptr<FunctorAbs, Release> call_;
};

// Arguments are stored by value and may be overwritten between uses of one functor object.
template <class T, class R, class... A>
class TMemberFunctor : public FunctorAbs {
 public:
  using Method = R (T::*)(A...);

  TMemberFunctor(T* target, Method method, A... args)
      : target_(target), method_(method), args_(std::move(args)...) {}
  // Arguments set later with SetArguments, before the first use.
  TMemberFunctor(T* target, Method method) requires(sizeof...(A) > 0)
      : target_(target), method_(method), args_() {}

  void SetArguments(A... args) { args_ = std::make_tuple(std::move(args)...); }
  const std::tuple<A...>& Arguments() const { return args_; }

  void Execute() override { Call(std::index_sequence_for<A...>{}); }

 private:
  // Unpacked by index rather than through std::apply and a lambda: GCC 12 with the address
  // and undefined-behaviour sanitizers miscompiles that lambda when there are no arguments.
  template <std::size_t... I>
  void Call(std::index_sequence<I...>) {
    (target_->*method_)(std::get<I>(args_)...);
  }

  T* target_;
  Method method_;
  std::tuple<A...> args_;
};

template <class T, class R>
using TMemberFunctor0 = TMemberFunctor<T, R>;
template <class T, class R, class A1>
using TMemberFunctor1 = TMemberFunctor<T, R, A1>;
template <class T, class R, class A1, class A2>
using TMemberFunctor2 = TMemberFunctor<T, R, A1, A2>;
template <class T, class R, class A1, class A2, class A3>
using TMemberFunctor3 = TMemberFunctor<T, R, A1, A2, A3>;
template <class T, class R, class A1, class A2, class A3, class A4>
using TMemberFunctor4 = TMemberFunctor<T, R, A1, A2, A3, A4>;

}  // namespace Halvo::SwToolkit
