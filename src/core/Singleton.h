#pragma once
// Singleton: a plain process-wide instance created on first use.
// Main thread only; no locks.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/TypeName.h"

namespace tideshell {

template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

    // The instance; constructs a T (running its Init) when there is none.
    static T& Instance() {
        if (!instance_) {
            auto created = std::make_unique<T>();
            created->Init();
            instance_ = std::move(created);
        }
        return *instance_;
    }
    static bool HasInstance() { return instance_ != nullptr; }

    // Calls UnInit of the instance, then drops it; nothing when there is none.
    static void DestroyInstance() {
        if (!instance_) return;
        instance_->UnInit();
        instance_.reset();
    }

    // Derived classes build their state here. The instance is not yet
    // registered while Init runs: Init must not read Instance of its class.
    virtual void Init() {}
    virtual void UnInit() {}

protected:
    Singleton() {
        if (instance_) {
            throw std::runtime_error("This " + engine::TypeName<T>() + " Singleton Instance is not null !!!");
        }
    }

private:
    static inline std::unique_ptr<T> instance_;
};

}  // namespace tideshell
