#pragma once
// VarHelper: a bounded pool of reusable objects, handed out oldest first.
// A release beyond the capacity, of nothing, or of an object already
// waiting is ignored (the object is then simply dropped by its last holder).
//
// Membership is a scan of the waiting list instead of a separate hash set:
// with a capacity of 100 the scan is cheaper and allocates nothing.
// Thread: main thread only; no locks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tideshell::BasicLib {

template <class T>
class VarHelper {
public:
    using Pointer = std::shared_ptr<T>;

    explicit VarHelper(std::int32_t iMaxStores) : miMaxVarStores(std::max(iMaxStores, 0)) {
        mVars.reserve(static_cast<std::size_t>(miMaxVarStores));
    }

    // The oldest waiting object, or a new one.
    Pointer CreateVar() {
        if (mVars.empty()) return std::make_shared<T>();
        Pointer var = std::move(mVars.front());
        mVars.erase(mVars.begin());
        return var;
    }

    void CollectVar(Pointer var) {
        if (!var || static_cast<std::int32_t>(mVars.size()) >= miMaxVarStores) return;
        if (std::find(mVars.begin(), mVars.end(), var) != mVars.end()) return;
        mVars.push_back(std::move(var));
    }

    std::int32_t Capacity() const { return miMaxVarStores; }
    std::int32_t Count() const { return static_cast<std::int32_t>(mVars.size()); }
    bool Holds(const Pointer& var) const { return std::find(mVars.begin(), mVars.end(), var) != mVars.end(); }

private:
    std::int32_t miMaxVarStores;
    std::vector<Pointer> mVars;  // oldest first
};

}  // namespace tideshell::BasicLib
