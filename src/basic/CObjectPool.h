#pragma once
// CObjectPool: a locked pool of reusable objects with a double-release check.
// Objects are handed out as shared pointers, so one that is never released
// is simply freed when its last holder drops it; the pool never frees the
// objects it holds.
//
// Thread: Get and Release lock the pool, so one pool may be shared between
// threads; the get and release actions run inside the lock and must not use
// the same pool.
//
// Double release: with strict checks (the EDITOR build flag) a release of an
// object that is anywhere in the pool, or of nothing, raises
// std::logic_error. Otherwise only the top of the pool is compared: an
// immediate second release, or a release of nothing, is logged at error
// level and ignored, and an earlier duplicate goes unnoticed.
#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/TypeName.h"

namespace tideshell {

// Whether pools run the strict double-release checks; follows the EDITOR
// build flag, off by default.
class PoolChecks {
public:
    static bool Strict() { return strict_.load(std::memory_order_relaxed); }
    static void SetStrict(bool strict) { strict_.store(strict, std::memory_order_relaxed); }

private:
    static inline std::atomic<bool> strict_{false};
};

namespace detail {

// The text form of a pooled object in pool messages: its ToString() or
// stream form when it has one, else its type name.
template <class T>
std::string PoolElementText(const T& element) {
    if constexpr (requires { { element.ToString() } -> std::convertible_to<std::string>; }) {
        return element.ToString();
    } else if constexpr (requires(std::ostream& out) { out << element; }) {
        std::ostringstream out;
        out << element;
        return out.str();
    } else {
        return engine::TypeName<T>();
    }
}

}  // namespace detail

template <class T>
    requires std::default_initializable<T>
class CObjectPool {
public:
    using Pointer = std::shared_ptr<T>;
    using Action = std::function<void(T&)>;

    explicit CObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // The object released last, or a new one.
    Pointer Get() {
        std::lock_guard lock(mutex_);
        Pointer element;
        if (!m_Stack.empty()) {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
        } else {
            element = std::make_shared<T>();
            ++countAll_;
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return element;
    }

    void Release(Pointer element) {
        std::lock_guard lock(mutex_);
        if (CheckExistLocked(element)) return;
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        m_Stack.push_back(std::move(element));
    }

    // True when the release of element must be ignored (see the header).
    bool CheckExist(const Pointer& element) {
        std::lock_guard lock(mutex_);
        return CheckExistLocked(element);
    }

    int countAll() const {
        std::lock_guard lock(mutex_);
        return countAll_;
    }
    int countInactive() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(m_Stack.size());
    }
    int countActive() const {
        std::lock_guard lock(mutex_);
        return countAll_ - static_cast<int>(m_Stack.size());
    }

private:
    bool CheckExistLocked(const Pointer& element) const {
        if (!element || (!m_Stack.empty() && m_Stack.back() == element)) {
            std::string message = element ? "Internal error. Trying to destroy object that is already released to "
                                            "pool. on peek. element = " + detail::PoolElementText(*element)
                                          : std::string("CObjectPools::CheckExist element = ");
            if (PoolChecks::Strict()) throw std::logic_error(message);
            engine::Log::Error(message);
            return true;
        }
        if (PoolChecks::Strict()) {
            for (const Pointer& pooled : m_Stack)
                if (pooled == element)
                    throw std::logic_error(
                        "Internal error. Trying to destroy object that is already released to pool. element = " +
                        detail::PoolElementText(*element));
        }
        return false;
    }

    // Last released on top (the back).
    std::vector<Pointer> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int countAll_ = 0;
    mutable std::mutex mutex_;
};

}  // namespace tideshell
