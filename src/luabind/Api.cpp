/*
 * Keeps one process-wide record of what scripts can reach: classes by full name and enumeration
 * names by C++ type. Registration code fetches a class entry with Record and fills it through
 * AddMember or AddOverloads; readers walk Classes. Both maps are function-local statics built at
 * first use, so the order of static initialisation does not matter.
 */
#include "luabind/Api.h"

#include <algorithm>

namespace luabind {
namespace {

std::map<std::string, ApiClass>& TheClasses() {
    static std::map<std::string, ApiClass> classes;
    return classes;
}

std::unordered_map<std::type_index, std::string>& EnumNames() {
    static std::unordered_map<std::type_index, std::string> names;
    return names;
}

}  // namespace

const char* MemberKindName(MemberKind kind) {
    switch (kind) {
        case MemberKind::Function: return "function";
        case MemberKind::Property: return "property";
        case MemberKind::ReadOnly: return "readonly";
        case MemberKind::Event: return "event";
        case MemberKind::Constant: return "constant";
    }
    return "?";
}

namespace api {

ApiClass& Record(const std::string& fullName) {
    // Map nodes do not move, so this reference stays valid while other classes are added.
    ApiClass& cls = TheClasses()[fullName];
    cls.name = fullName;
    return cls;
}

void AddMember(ApiClass& cls, ApiMember member) {
    // A static New and an instance New are two members; a second static New replaces the first
    // where it stands.
    auto same = std::find_if(cls.members.begin(), cls.members.end(), [&](const ApiMember& existing) {
        return existing.name == member.name && existing.isStatic == member.isStatic;
    });
    if (same != cls.members.end()) *same = std::move(member);
    else cls.members.push_back(std::move(member));
}

void AddOverloads(ApiClass& cls, const std::string& name, bool isStatic, MemberKind kind,
                  std::vector<ApiSignature> overloads) {
    AddMember(cls, ApiMember{name, isStatic, kind, std::move(overloads), nullptr});
}

const std::map<std::string, ApiClass>& Classes() { return TheClasses(); }

void NameEnum(std::type_index type, const std::string& fullName) { EnumNames()[type] = fullName; }

std::string EnumName(std::type_index type) {
    auto found = EnumNames().find(type);
    return found == EnumNames().end() ? std::string() : found->second;
}

}  // namespace api
}  // namespace luabind
