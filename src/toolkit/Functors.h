// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <tuple>
#include <utility>

namespace Halvo::SwToolkit {

// A deferred call: a target, one of its member functions and the arguments to pass.
class FunctorAbs {
 public:
  virtual ~FunctorAbs() = default;
  virtual void Execute() = 0;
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
