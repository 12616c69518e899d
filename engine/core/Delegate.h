#pragma once
// A callback with identity. Two delegates are equal when they call the same
// function on the same target: the scheduler keys tasks by callback, the event
// bus and listener lists remove "the first equal handler".
//
//   auto a = engine::Action<int>::Bind<&Foo::OnValue>(&foo);   // member: (object, function)
//   auto b = engine::Action<int>::Bind<&FreeFunction>();       // free function
//   engine::Action<int> c([](int v) { ... });                  // lambda: its own identity
//   a == engine::Action<int>::Bind<&Foo::OnValue>(&foo);       // true
//   c == engine::Action<int>(c);                               // true: copies share it
//
// Member and free-function delegates compare a generated thunk (one per bound
// function) and the target pointer; they never compare member-function
// pointers. A default-constructed delegate is the null callback.
#include "engine/core/Errors.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A plain function pointer; equal to every delegate of the same function.
    Delegate(R (*function)(Args...))
        : m_thunk(function ? &FunctionThunk : nullptr),
          m_target(reinterpret_cast<void*>(function)) {}

    // Any other callable: each constructed delegate is its own identity.
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                       !std::is_function_v<std::remove_reference_t<F>> &&
                                       !std::is_pointer_v<std::decay_t<F>> &&
                                       std::is_invocable_r_v<R, F&, Args...>>>
    Delegate(F&& callable)
        : m_thunk(&CallableThunk),
          m_callable(std::make_shared<std::function<R(Args...)>>(std::forward<F>(callable))) {
        m_target = m_callable.get();
    }

    // Binds a member function to an object.
    template <auto Method, class T>
    static Delegate Bind(T* object) {
        Delegate d;
        d.m_thunk = &MemberThunk<Method, T>;
        d.m_target = const_cast<void*>(static_cast<const void*>(object));
        return d;
    }

    // Binds a free function given at compile time.
    template <auto Function>
    static Delegate Bind() {
        return Delegate(static_cast<R (*)(Args...)>(Function));
    }

    R operator()(Args... args) const {
        if (!m_thunk) throw InvalidOperationException("call of a null delegate");
        return m_thunk(m_target, std::forward<Args>(args)...);
    }

    explicit operator bool() const { return m_thunk != nullptr; }
    bool IsNull() const { return m_thunk == nullptr; }

    // The object a member delegate is bound to; nullptr for other kinds.
    const void* target() const { return m_callable || m_thunk == &FunctionThunk ? nullptr : m_target; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.m_thunk == b.m_thunk && a.m_target == b.m_target;
    }
    friend bool operator!=(const Delegate& a, const Delegate& b) { return !(a == b); }

    std::size_t Hash() const {
        std::size_t h = std::hash<const void*>()(reinterpret_cast<const void*>(m_thunk));
        return h ^ (std::hash<const void*>()(m_target) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }

private:
    using Thunk = R (*)(void*, Args&&...);

    static R FunctionThunk(void* target, Args&&... args) {
        return reinterpret_cast<R (*)(Args...)>(target)(std::forward<Args>(args)...);
    }

    static R CallableThunk(void* target, Args&&... args) {
        return (*static_cast<std::function<R(Args...)>*>(target))(std::forward<Args>(args)...);
    }

    template <auto Method, class T>
    static R MemberThunk(void* target, Args&&... args) {
        return std::invoke(Method, static_cast<T*>(target), std::forward<Args>(args)...);
    }

    Thunk m_thunk = nullptr;
    void* m_target = nullptr;
    std::shared_ptr<std::function<R(Args...)>> m_callable;
};

template <class... Args>
using Action = Delegate<void(Args...)>;

template <class R, class... Args>
using Func = Delegate<R(Args...)>;

} // namespace engine

template <class R, class... Args>
struct std::hash<engine::Delegate<R(Args...)>> {
    std::size_t operator()(const engine::Delegate<R(Args...)>& d) const { return d.Hash(); }
};
