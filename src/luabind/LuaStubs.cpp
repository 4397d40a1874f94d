/*
 * Turns the class records in api::Classes() into one string of Lua annotations. WriteLuaStubs
 * writes a fixed preamble, then walks the records, creating namespace tables as dotted names need
 * them and handing each accepted record to WriteEnum or WriteClass. Those two build on small text
 * helpers that obtain type names by calling the functions stored in the signatures, so names are
 * resolved while the text is written. Classes must therefore be registered first, and nothing is
 * kept between calls.
 */
#include "luabind/LuaStubs.h"

#include <set>
#include <sstream>

#include "luabind/Api.h"
#include "luabind/State.h"

namespace luabind {
namespace {

// A Lua local cannot have dots in its name, so Engine.UI.Button becomes Engine_UI_Button.
std::string Identifier(const std::string& fullName) {
    std::string out = fullName;
    for (char& c : out) {
        if (c == '.') c = '_';
    }
    return out;
}

// Names are made up from the position, counted from one: index 0 gives arg1.
std::string ParamName(std::size_t index) { return "arg" + std::to_string(index + 1); }

// Empty when there are no results, so FunType and WriteFunction test for results before writing
// the colon or the ---@return tag.
std::string Results(const ApiSignature& signature) {
    std::string text;
    for (const auto& result : signature.results) text += (text.empty() ? "" : ", ") + result();
    return text;
}

// With self "Engine.Rect", one number parameter and a boolean result this gives fun(self:
// Engine.Rect, arg1: number): boolean. Self does not advance index, so parameters are numbered
// alike for methods and statics.
std::string FunType(const ApiSignature& signature, const std::string& self = {}) {
    std::string text = "fun(";
    std::size_t index = 0;
    if (!self.empty()) text += "self: " + self;
    for (const auto& param : signature.params) {
        text += (index == 0 && self.empty() ? "" : ", ") + ParamName(index) + ": " + param();
        ++index;
    }
    text += ")";
    if (!signature.results.empty()) text += ": " + Results(signature);
    return text;
}

// One function definition with every overload: the first as @param/@return,
// the others as @overload.
void WriteFunction(std::ostream& out, const std::string& owner, const ApiMember& member, bool isMethod) {
    // Also guards front() below, which is undefined on an empty vector.
    if (member.overloads.empty()) return;
    const ApiSignature& first = member.overloads.front();
    for (std::size_t i = 1; i < member.overloads.size(); ++i) {
        // A method is declared with a colon, which implies self, but a fun type has to spell it
        // out.
        out << "---@overload " << FunType(member.overloads[i], isMethod ? owner : std::string()) << "\n";
    }
    for (std::size_t i = 0; i < first.params.size(); ++i) out << "---@param " << ParamName(i) << " " << first.params[i]() << "\n";
    if (!first.results.empty()) out << "---@return " << Results(first) << "\n";
    // Methods attach to the local that WriteClass declared just before; statics attach to the
    // table under Host.
    out << "function " << (isMethod ? Identifier(owner) + ":" : "Host." + owner + ".") << member.name << "(";
    for (std::size_t i = 0; i < first.params.size(); ++i) out << (i ? ", " : "") << ParamName(i);
    out << ") end\n\n";
}

// Maps metamethods to the names ---@operator accepts. WriteClass writes nothing for an operator
// missing here.
const char* kOperatorNames[][2] = {{"__add", "add"}, {"__sub", "sub"}, {"__mul", "mul"}, {"__div", "div"},
                                   {"__unm", "unm"}, {"__concat", "concat"}, {"__len", "len"}};

// Writes two annotated tables: a local one for instances and a Host one, typed with the suffix
// .static, for static members and constructors. Tags apply to the statement after them, so fields
// and operators must come before the table and functions after it.
void WriteClass(std::ostream& out, const ApiClass& cls) {
    std::string bases;
    if (cls.info) {
        for (const auto& base : cls.info->bases) {
            // An unregistered base gets no class block from WriteLuaStubs, so naming it would
            // leave an undefined type.
            if (base.info->registered) bases += (bases.empty() ? " : " : ", ") + base.info->name;
        }
    }
    out << "---@class " << cls.name << bases << "\n";
    for (const auto& member : cls.members) {
        if (member.isStatic) continue;
        switch (member.kind) {
            case MemberKind::Property: out << "---@field " << member.name << " " << member.type() << "\n"; break;
            case MemberKind::ReadOnly:
                out << "---@field " << member.name << " " << member.type() << " read-only\n";
                break;
            case MemberKind::Event:
                // The handler's type comes from the first overload, or is plain "function" when
                // none was recorded.
                out << "---@field " << member.name << " luabind.Event handlers: "
                    << (member.overloads.empty() ? std::string("function") : FunType(member.overloads.front())) << "\n";
                break;
            case MemberKind::Function:
                // Indexable by integer through get_Item (Class.h).
                if (member.name == "get_Item" && !member.overloads.empty()) {
                    out << "---@field [integer] " << Results(member.overloads.front()) << "\n";
                }
                break;
            default: break;
        }
    }
    for (const auto& [name, signature] : cls.operators) {
        for (const auto& entry : kOperatorNames) {
            if (name != entry[0]) continue;
            out << "---@operator " << entry[1];
            // Parameters A and B with result C turn __add into add(B): C. Unary minus never gets
            // an operand, even with two parameters recorded.
            if (name != "__unm" && signature.params.size() == 2) out << "(" << signature.params[1]() << ")";
            out << ": " << Results(signature) << "\n";
        }
    }
    out << "local " << Identifier(cls.name) << " = {}\n\n";
    for (const auto& member : cls.members) {
        if (!member.isStatic && member.kind == MemberKind::Function) WriteFunction(out, cls.name, member, true);
    }

    out << "---@class " << cls.name << ".static\n";
    for (const auto& member : cls.members) {
        if (!member.isStatic || member.kind == MemberKind::Function) continue;
        // Falls back to any when no type function was recorded.
        out << "---@field " << member.name << " " << (member.type ? member.type() : std::string("any"))
            << (member.kind == MemberKind::Property ? "" : " read-only") << "\n";
    }
    for (const auto& constructor : cls.constructors) {
        ApiSignature made = constructor;
        // Constructors become overloads of the static table, so calling Host.Name(...) is type
        // checked.
        out << "---@overload " << FunType(made) << "\n";
    }
    out << "Host." << cls.name << " = {}\n\n";
    for (const auto& member : cls.members) {
        if (member.isStatic && member.kind == MemberKind::Function) WriteFunction(out, cls.name, member, false);
    }
}

void WriteEnum(std::ostream& out, const ApiClass& cls) {
    out << "---@enum " << cls.name << "\nHost." << cls.name << " = {\n";
    for (const auto& [name, value] : cls.enumValues) out << "    " << name << " = " << value << ",\n";
    out << "}\n\n";
}

}  // namespace

std::string WriteLuaStubs() {
    std::ostringstream out;
    out << "---@meta\n"
           "-- Annotations of the host classes scripts reach through Host, written by `tideshell --lua-api`\n"
           "-- from the registered bindings. Regenerate instead of editing.\n\n"
           "---@class luabind.Event\n"
           "local luabind_Event = {}\n"
           "---@param handler function\n"
           "function luabind_Event:Add(handler) end\n"
           "---@param handler function\n"
           "function luabind_Event:Remove(handler) end\n\n"
           "---@class Host\n"
           "Host = {}\n\n"
           "---Suspends the running coroutine until the awaiter completes and answers its result.\n"
           "---@param awaiter any\n"
           "---@return any\n"
           "function Host.Await(awaiter) end\n\n"
           "---False for a handle whose host object is gone.\n"
           "---@param object any\n"
           "---@return boolean\n"
           "function Host.IsAlive(object) end\n\n";
    // Table names already written, so a namespace shared by several classes is created once.
    std::set<std::string> tables;
    for (const auto& [name, cls] : api::Classes()) {
        // Enums pass without class info; a class must be registered under the very name it is
        // recorded by.
        if (!cls.isEnum && (!cls.info || !cls.info->registered || cls.info->name != name)) continue;
        // Engine.UI.Button yields Engine, then Engine.UI: outer tables first, since assigning a
        // field of a missing table fails in Lua.
        for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
            std::string prefix = name.substr(0, dot);
            // A prefix that is itself a record is skipped, because an empty table here would
            // compete with its own block.
            if (api::Classes().contains(prefix) || !tables.insert(prefix).second) continue;
            out << "Host." << prefix << " = {}\n\n";
        }
        tables.insert(name);
        // Each class in a block of its own: a chunk holds at most 200 locals.
        out << "do\n";
        if (cls.isEnum) WriteEnum(out, cls);
        else WriteClass(out, cls);
        out << "end\n\n";
    }
    return out.str();
}

}  // namespace luabind
