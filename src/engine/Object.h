#pragma once
// Object: the base of everything the engine tears down explicitly (scene
// objects and components). Ref<T>: the handle to hold one.
//
// Ownership: the engine owns every Object (through shared_ptr). Code outside
// the engine, scripts, timers and network callbacks hold Ref<T>, a weak
// handle that reports destruction reliably: once the engine has torn the
// object down (at the end of the frame of its Destroy), every Ref to it tests
// as destroyed, compares equal to nullptr and throws MissingReferenceError on
// access. Main thread only.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Unique for the process run, never reused.
    std::int64_t GetInstanceID() const { return instanceId_; }
    // True once the engine has torn the object down (after OnDestroy).
    bool IsDestroyed() const { return destroyed_; }

protected:
    Object();

private:
    friend class ObjectAccess;
    std::int64_t instanceId_;
    bool destroyed_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From an engine-owned object (nullptr gives an empty handle).
    explicit Ref(T* object) : ptr_(object) {
        if (object) weak_ = static_cast<const Object*>(object)->weak_from_this();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : weak_(other.weak_), ptr_(other.ptr_) {}

    // The object, or nullptr when empty or destroyed.
    T* Get() const {
        if (!ptr_ || weak_.expired() || static_cast<const Object*>(ptr_)->IsDestroyed()) return nullptr;
        return ptr_;
    }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Empty or destroyed.
    bool IsNull() const { return Get() == nullptr; }
    // Pointed at an object that has been destroyed since.
    bool IsDestroyed() const { return ptr_ && Get() == nullptr; }

    // Same object, destroyed or not (identity, consistent with the hash);
    // compare with nullptr to test for empty or destroyed.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        // The control block tells a new object at a reused address apart.
        return static_cast<const void*>(static_cast<const Object*>(ptr_)) ==
                   static_cast<const void*>(static_cast<const Object*>(other.ptr_)) &&
               !weak_.owner_before(other.weak_) && !other.weak_.owner_before(weak_);
    }
    bool operator==(std::nullptr_t) const { return IsNull(); }

    // The same object seen as U, empty when it is not a U or is gone (its
    // memory can no longer tell its type).
    template <class U>
    Ref<U> As() const {
        Ref<U> r;
        if (weak_.expired()) return r;
        if (auto* p = dynamic_cast<U*>(ptr_)) {
            r.weak_ = weak_;
            r.ptr_ = p;
        }
        return r;
    }

    // Identity key for maps (stable after destruction).
    const void* Key() const { return static_cast<const Object*>(ptr_); }

private:
    template <class U>
    friend class Ref;

    T& Checked() const {
        T* p = Get();
        if (!p) {
            throw MissingReferenceError(
                ptr_ ? "The object has been destroyed but you are still trying to access it."
                     : "The handle is empty: no object was assigned to it.");
        }
        return *p;
    }

    std::weak_ptr<const Object> weak_;
    T* ptr_ = nullptr;
};

// Handle to an engine-owned object; nullptr stays empty.
template <class T>
Ref<T> MakeRef(T* object) {
    return Ref<T>(object);
}

// True when o is empty or destroyed.
template <class T>
bool IsNull(const Ref<T>& o) {
    return o.IsNull();
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>{}(r.Key()); }
};
