#pragma once
// What a saved listener of a control event may call, by name: methods of
// component (or object) types registered here, so that an object template
// can say "on click, call Close on that component". A method takes either
// nothing, the event's own argument, or a fixed argument saved with the
// listener (bool, 32-bit integer, float or text).
//
//   engine::PersistentMethods::Register<MyPanel>("Close", &MyPanel::Close);
//   engine::PersistentMethods::Register<engine::GameObject, bool>("SetActive", &engine::GameObject::SetActive);
//
// A registration on a base type serves every derived type. The engine
// registers GameObject.SetActive, Behaviour.SetEnabled and a few control
// setters (see PersistentMethods.cpp).
#include "engine/core/Delegate.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/ui/controls/UIEvent.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace engine {

class PersistentMethods {
public:
    template <class T>
    static void Register(const std::string& method, void (T::*fn)()) {
        Entry e = MakeEntry<T>(method);
        e.call0 = [fn](Object& o) { (static_cast<T&>(o).*fn)(); };
        Add(std::move(e));
    }

    template <class T, class A>
    static void Register(const std::string& method, void (T::*fn)(A)) {
        using V = std::decay_t<A>;
        Entry e = MakeEntry<T>(method);
        e.argType = std::type_index(typeid(V));
        e.call1 = std::function<void(Object&, V)>([fn](Object& o, V v) { (static_cast<T&>(o).*fn)(v); });
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> ||
                      std::is_same_v<V, std::string>) {
            e.bindFixed = [fn](const PersistentArgument& a) -> std::function<void(Object&)> {
                const V* v = std::get_if<V>(&a);
                if (!v) return nullptr;
                V value = *v;
                return [fn, value](Object& o) { (static_cast<T&>(o).*fn)(value); };
            };
        }
        Add(std::move(e));
    }

    // The call for a saved listener of an event with arguments Args.... Throws
    // ArgumentException when `target` has no registered method of that name
    // that fits (no arguments, the event's one argument, or `fixed`).
    template <class... Args>
    static Action<Args...> Resolve(const std::shared_ptr<Object>& target, const std::string& method,
                                   const PersistentArgument& fixed = {}) {
        if (!target) throw ArgumentNullException("the target of a saved listener");
        std::weak_ptr<Object> weak = target;
        for (const Entry* e : Candidates(*target, method)) {
            if (!std::holds_alternative<std::monostate>(fixed)) {
                if (!e->bindFixed) continue;
                auto call = e->bindFixed(fixed);
                if (!call) continue;
                return Action<Args...>([weak, call](Args...) {
                    if (auto t = weak.lock(); t && t->IsAlive()) call(*t);
                });
            }
            if (e->call0) {
                auto call = e->call0;
                return Action<Args...>([weak, call](Args...) {
                    if (auto t = weak.lock(); t && t->IsAlive()) call(*t);
                });
            }
            if constexpr (sizeof...(Args) == 1) {
                using V = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
                if (e->argType == std::type_index(typeid(V))) {
                    auto call = std::any_cast<std::function<void(Object&, V)>>(e->call1);
                    return Action<Args...>([weak, call](Args... args) {
                        if (auto t = weak.lock(); t && t->IsAlive()) call(*t, args...);
                    });
                }
            }
        }
        throw ArgumentException("no method \"" + method + "\" that a saved listener can call on that target");
    }

private:
    struct Entry {
        std::string method;
        std::function<bool(Object&)> accepts;
        std::function<void(Object&)> call0;
        std::type_index argType = std::type_index(typeid(void));
        std::any call1; // std::function<void(Object&, V)>
        std::function<std::function<void(Object&)>(const PersistentArgument&)> bindFixed;
    };

    template <class T>
    static Entry MakeEntry(const std::string& method) {
        static_assert(std::is_base_of_v<Object, T>, "saved listeners call engine objects");
        Entry e;
        e.method = method;
        e.accepts = [](Object& o) { return dynamic_cast<T*>(&o) != nullptr; };
        return e;
    }

    static void Add(Entry e);
    // Entries of that name whose type the target is, most recently registered first.
    static std::vector<const Entry*> Candidates(Object& target, const std::string& method);
    // Registers the engine's own methods once, before the first use.
    static void EnsureEngineMethods();
};

} // namespace engine
