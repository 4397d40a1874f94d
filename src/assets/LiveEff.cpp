/*
 * Each enabling schedules UnspawnEff by the name registered in DescribeType; when it runs, an
 * object still active in the hierarchy goes to ObjectPoolManager.
 */
#include "assets/LiveEff.h"

#include "assets/ObjectPoolManager.h"

namespace tideshell {

void LiveEff::DescribeType(engine::ComponentTypeBuilder<LiveEff>& type) {
    type.Field("LiveTime", &LiveEff::LiveTime).Message("UnspawnEff", &LiveEff::UnspawnEff);
}

void LiveEff::OnEnable() { Invoke("UnspawnEff", LiveTime); }

void LiveEff::UnspawnEff() {
    if (owner().activeInHierarchy()) ObjectPoolManager::Instance()->Unspawn(gameObject());
}

}  // namespace tideshell
