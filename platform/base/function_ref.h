// A reference to a callable for the length of a call, which unlike std::function never allocates:
// an operation that must answer for memory that runs out can be handed its work without a first
// allocation outside its own frame. It holds no copy, so it is only ever a parameter.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Zovoru {

template <class Signature>
class FunctionRef;

template <class Returned, class... Arguments>
class FunctionRef<Returned(Arguments...)> {
 public:
  template <class Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
           std::is_invocable_r_v<Returned, Callable&, Arguments...>)
      // NOLINTNEXTLINE(google-explicit-constructor): it stands in for std::function in parameters.
      FunctionRef(Callable&& callable)
  noexcept
      : m_callable(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        m_call([](void* held, Arguments... arguments) -> Returned {
          return std::invoke(*static_cast<std::remove_reference_t<Callable>*>(held),
                             std::forward<Arguments>(arguments)...);
        }) {}

  Returned operator()(Arguments... arguments) const {
    return m_call(m_callable, std::forward<Arguments>(arguments)...);
  }

 private:
  void* m_callable;
  Returned (*m_call)(void*, Arguments...);
};

}  // namespace Zovoru
