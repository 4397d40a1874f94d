/*
 * Publishes the bundle loader, the resource manager, the object pool and the timed effect
 * component to the script state. Each class is described once with the names scripts use, mostly
 * bound straight to the C++ members. Lambdas stand in where a template needs a fixed type, a
 * singleton is reached, or raw object pointers must become engine references.
 * RegisterAssetsExports is the one entry point and runs both groups.
 */
#include "assets/AssetsExports.h"

#include "assets/AssetBundleManager.h"
#include "assets/LiveEff.h"
#include "assets/ObjectPoolManager.h"
#include "assets/ResourceManager.h"
#include "core/SingletonHandle.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using luabind::Class;

void RegisterBundles(luabind::State& state) {
    using M = AssetBundleManager;
    // LoadAssetAsync is a template, so each lambda fixes one asset class under its own script
    // name; only prefabs and sprites have an asynchronous form here. LoadText gives nothing for a
    // missing asset, while LoadJson and LoadBinary throw.
    Class<M>(state, "AssetBundleManager")
        .Constant("MaxLoadingCount", M::MaxLoadingCount)
        .StaticFunction("LoadSprite", &M::LoadSprite)
        .StaticFunction("LoadPrefab", &M::LoadPrefab)
        .StaticFunction("LoadText", &M::LoadText)
        .StaticFunction("LoadJson", &M::LoadJson)
        .StaticFunction("LoadAudio", &M::LoadAudio)
        .StaticFunction("LoadFont", &M::LoadFont)
        .StaticFunction("LoadBinary", &M::LoadBinary)
        .StaticFunction("LoadSkeletonData", &M::LoadSkeletonData)
        .StaticFunction("LoadMaterial", &M::LoadMaterial)
        .StaticFunction("LoadPrefabAsync", [](std::string asset) { return M::LoadAssetAsync<engine::PrefabAsset>(std::move(asset)); })
        .StaticFunction("LoadSpriteAsync", [](std::string asset) { return M::LoadAssetAsync<engine::SpriteAsset>(std::move(asset)); })
        .StaticFunction("UnloadAll", &M::UnloadAll)
        .StaticFunction("UnloadByModuleName", &M::UnloadByModuleName)
        .StaticFunction("to_full_path_in_editor", &M::to_full_path_in_editor)
        .StaticFunction("LoadedNames", &M::LoadedNames)
        .StaticFunction("LoadingNames", &M::LoadingNames);

    // Instance hands out the address of the singleton, so scripts work on the shared object and
    // not on a copy. Text and material loads go through lambdas that choose the type for Load.
    Class<ResourceManager>(state, "ResourceManager")
        .StaticProperty("Instance", [] { return &ResourceManager::Instance(); })
        .Function("LoadPrefab", &ResourceManager::LoadPrefab)
        .Function("LoadImage", &ResourceManager::LoadImage)
        .Function("LoadFont", &ResourceManager::LoadFont)
        .Function("LoadText", [](ResourceManager& m, const std::string& path) { return m.Load<engine::TextAsset>(path); })
        .Function("LoadMaterial",
                  [](ResourceManager& m, const std::string& path) { return m.Load<engine::Material>(path); })
        .Function("UnloadUnusedAssets", &ResourceManager::UnloadUnusedAssets);
}

void RegisterPools(luabind::State& state) {
    using P = ObjectPoolManager;
    // Several lambdas under one name are its overloads, told apart by their arguments. Each wraps
    // the raw pointers in Ref before calling the pool. Spawn with only a GameObject passes an
    // empty parent; the Transform form has no such shortcut and takes a parent argument.
    Class<P>(state, "ObjectPoolManager")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return P::Instance(); })
        .Function(
            "Spawn",
            [](P& p, GameObject* obj, Transform* parent) { return p.Spawn(Ref<GameObject>(obj), Ref<Transform>(parent)); },
            [](P& p, GameObject* obj) { return p.Spawn(Ref<GameObject>(obj), Ref<Transform>()); },
            [](P& p, GameObject* obj, Vector3 pos, Quaternion rot, Transform* parent) {
                // The form with a position and rotation takes all four arguments, parent included.
                return p.Spawn(Ref<GameObject>(obj), pos, rot, Ref<Transform>(parent));
            },
            [](P& p, Transform* t, Transform* parent) { return p.Spawn(Ref<Transform>(t), Ref<Transform>(parent)); })
        .Function(
            "Unspawn", [](P& p, GameObject* obj) { p.Unspawn(Ref<GameObject>(obj)); },
            [](P& p, Transform* t) { p.Unspawn(Ref<Transform>(t)); })
        .Function("UnspawnChildren", [](P& p, Transform* parent) { p.UnspawnChildren(Ref<Transform>(parent)); })
        .Function(
            "New", [](P& p, GameObject* obj, std::int32_t count) { return p.New(Ref<GameObject>(obj), count); },
            [](P& p, Transform* t, std::int32_t count) { return p.New(Ref<Transform>(t), count); })
        .Function("GetPoolID", [](const P& p, GameObject* obj) { return p.GetPoolID(Ref<GameObject>(obj)); })
        .Function("ClearAll", &P::ClearAll)
        .Function("GetOPMTransform", &P::GetOPMTransform);
    // LiveTime is bound as a field, so scripts reach the member itself with no setter in between.
    Class<LiveEff>(state, "LiveEff")
        .Base<engine::Behaviour>()
        .Field("LiveTime", &LiveEff::LiveTime)
        .Function("UnspawnEff", &LiveEff::UnspawnEff);
}

}  // namespace

void RegisterAssetsExports(luabind::State& state) {
    // The two helpers are local to this file, so a further group of classes has to be called from
    // here to reach scripts.
    RegisterBundles(state);
    RegisterPools(state);
}

}  // namespace tideshell
