#pragma once
// Plain singletons reach scripts as handles that die with the instance: a
// script holding NetComponent after DestroyInstance gets a clear error, not
// freed memory. Include this wherever a singleton class is bound.
#include <concepts>

#include "core/Singleton.h"
#include "luabind/Convert.h"

template <class T>
    requires std::derived_from<T, tideshell::Singleton<T>>
struct luabind::WeakReference<T> {
    using Handle = T*;
    static Handle Make(T* object) { return object; }
    static T* Resolve(Handle object) {
        return tideshell::Singleton<T>::HasInstance() && &tideshell::Singleton<T>::Instance() == object ? object
                                                                                                        : nullptr;
    }
};
