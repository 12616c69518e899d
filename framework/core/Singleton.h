#pragma once
// Singleton<T>: the one process-wide instance of a service class, made on the
// first GetInstance() and kept until the process ends. The service derives
// from Singleton<T>, keeps its parameterless constructor non-public and lets
// the singleton reach it:
//
//   class UIManager : public vela::Singleton<UIManager> {
//       friend class vela::Singleton<UIManager>;
//       UIManager() = default;
//   };
//   UIManager& ui = UIManager::GetInstance();
//
// A class whose parameterless constructor is public, or that has none the
// singleton can reach, is refused when GetInstance is compiled for it.
// The instance is kept in the framework library, so the shell and the game
// modules loaded at run time share it.
#include "framework/core/SharedInstance.h"

#include <type_traits>

namespace vela {

template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& GetInstance() {
        static_assert(!std::is_default_constructible_v<T>,
                      "T has a public parameterless constructor: "
                      "类中不存在私有无参构造函数");
        static_assert(requires { new T(); },
                      "T has no parameterless constructor that Singleton<T> can reach "
                      "(declare it private and befriend Singleton<T>): "
                      "类中不存在私有无参构造函数");
        // Made once, also when several threads ask first at the same time; never
        // destroyed, so services stay usable while other statics are torn down.
        // sm_Instance is this module's cache of the shared instance.
        static T* const instance = sm_Instance = static_cast<T*>(detail::SharedInstance(typeid(T), &Make));
        return *instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static void* Make() { return new T(); }

    static inline T* sm_Instance = nullptr;
};

} // namespace vela
