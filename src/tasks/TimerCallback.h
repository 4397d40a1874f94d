#pragma once
// TimerCallback: what a timer calls when it fires, with the seconds elapsed
// since its interval started. A move-only callable that keeps anything up to
// 40 bytes inline (a lambda capturing a few values, a whole std::function, a
// window's pointer and life handle beside a script's function), so filing a
// timer allocates nothing for the usual callbacks, and firing one costs one
// indirect call. At 56 bytes it fits a cache line beside a timer's own
// bookkeeping.
//
// An empty TimerCallback throws std::bad_function_call when called, as an
// empty std::function does.
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tideshell {

class TimerCallback {
public:
    static constexpr std::size_t kInlineBytes = 40;

    TimerCallback() noexcept = default;

    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, TimerCallback>) && std::invocable<std::decay_t<F>&, float>
    TimerCallback(F&& callable) {  // NOLINT: converting, as std::function's
        Build(std::forward<F>(callable));
    }

    TimerCallback(TimerCallback&& other) noexcept { TakeFrom(other); }
    TimerCallback& operator=(TimerCallback&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    TimerCallback(const TimerCallback&) = delete;
    TimerCallback& operator=(const TimerCallback&) = delete;
    ~TimerCallback() {
        if (manage_ != nullptr) manage_(Operation::Destroy, storage_, nullptr);
    }

    explicit operator bool() const noexcept { return invoke_ != &InvokeEmpty; }
    void operator()(float elapsed) { invoke_(storage_, elapsed); }

    // Destroys the callable and builds callable in its place, without a
    // move; if building it throws, the callback is left empty.
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, TimerCallback>) && std::invocable<std::decay_t<F>&, float>
    void Emplace(F&& callable) {
        Reset();
        Build(std::forward<F>(callable));
    }

    // True when the callable has no destructor to run (or there is none):
    // forgetting it releases it.
    bool Plain() const noexcept { return manage_ == nullptr; }

    // Destroys the callable now; the callback is empty afterwards.
    void Reset() noexcept {
        Manage manage = manage_;
        invoke_ = &InvokeEmpty;
        manage_ = nullptr;
        if (manage != nullptr) manage(Operation::Destroy, storage_, nullptr);
    }

private:
    enum class Operation { Destroy, MoveTo };
    using Invoke = void (*)(void* storage, float elapsed);
    using Manage = void (*)(Operation operation, void* storage, void* target) noexcept;

    template <class T>
    static constexpr bool kFitsInline = sizeof(T) <= kInlineBytes && alignof(T) <= alignof(void*) &&
                                        std::is_nothrow_move_constructible_v<T>;
    // Moved by copying its bytes, and nothing to destroy.
    template <class T>
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

    // Into an empty callback; invoke_ and manage_ are set once the callable
    // is built.
    template <class F>
    void Build(F&& callable) {
        using Stored = std::decay_t<F>;
        if constexpr (kFitsInline<Stored>) {
            new (storage_) Stored(std::forward<F>(callable));
            invoke_ = &InvokeInline<Stored>;
            manage_ = kTrivial<Stored> ? nullptr : &ManageInline<Stored>;
        } else {
            *reinterpret_cast<Stored**>(storage_) = new Stored(std::forward<F>(callable));
            invoke_ = &InvokeBoxed<Stored>;
            manage_ = &ManageBoxed<Stored>;
        }
    }

    static void InvokeEmpty(void*, float) { throw std::bad_function_call(); }
    template <class T>
    static void InvokeInline(void* storage, float elapsed) {
        (*std::launder(reinterpret_cast<T*>(storage)))(elapsed);
    }
    template <class T>
    static void InvokeBoxed(void* storage, float elapsed) {
        (**reinterpret_cast<T**>(storage))(elapsed);
    }
    template <class T>
    static void ManageInline(Operation operation, void* storage, void* target) noexcept {
        T* self = std::launder(reinterpret_cast<T*>(storage));
        if (operation == Operation::MoveTo) new (target) T(std::move(*self));
        self->~T();
    }
    template <class T>
    static void ManageBoxed(Operation operation, void* storage, void* target) noexcept {
        T** self = reinterpret_cast<T**>(storage);
        if (operation == Operation::MoveTo)
            *reinterpret_cast<T**>(target) = *self;
        else
            delete *self;
    }

    void TakeFrom(TimerCallback& other) noexcept {
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        if (manage_ != nullptr)
            manage_(Operation::MoveTo, other.storage_, storage_);
        else
            std::memcpy(storage_, other.storage_, kInlineBytes);
        other.invoke_ = &InvokeEmpty;
        other.manage_ = nullptr;
    }

    Invoke invoke_ = &InvokeEmpty;
    Manage manage_ = nullptr;  // nullptr: moved by copying its bytes, nothing to destroy
    alignas(void*) unsigned char storage_[kInlineBytes];
};
static_assert(sizeof(TimerCallback) == 56);

}  // namespace tideshell
