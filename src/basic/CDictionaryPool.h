#pragma once
// CDictionaryPool: the process-wide pool of dictionaries K -> V; released
// dictionaries come back empty. Thread-safe (see CObjectPool).
#include <memory>
#include <unordered_map>

#include "basic/CObjectPool.h"

namespace tideshell {

template <class K, class V>
class CDictionaryPool {
public:
    using Dictionary = std::unordered_map<K, V>;

    static std::shared_ptr<Dictionary> Get() { return s_Dictionarys().Get(); }
    static void Release(std::shared_ptr<Dictionary> toRelease) { s_Dictionarys().Release(std::move(toRelease)); }
    static void Clear(Dictionary& d) { d.clear(); }

    static CObjectPool<Dictionary>& s_Dictionarys() {
        static CObjectPool<Dictionary> pool({}, &CDictionaryPool::Clear);
        return pool;
    }
};

}  // namespace tideshell
