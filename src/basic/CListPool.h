#pragma once
// CListPool: the process-wide pool of lists of T; released lists come back
// empty. Thread-safe (see CObjectPool).
#include <memory>
#include <vector>

#include "basic/CObjectPool.h"

namespace tideshell {

template <class T>
class CListPool {
public:
    using List = std::vector<T>;

    static std::shared_ptr<List> Get() { return s_ListPool().Get(); }
    static void Release(std::shared_ptr<List> toRelease) { s_ListPool().Release(std::move(toRelease)); }
    static void Clear(List& l) { l.clear(); }

    static CObjectPool<List>& s_ListPool() {
        static CObjectPool<List> pool({}, &CListPool::Clear);
        return pool;
    }
};

}  // namespace tideshell
