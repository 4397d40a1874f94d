#include "engine/bundle/Material.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

std::shared_ptr<Material> Material::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const auto fail = [&name](const std::string& what) { throw std::runtime_error(name + ": " + what); };
    if (!document.is_object()) fail("a material must be a JSON object");
    const auto shader = document.find("shader");
    if (shader == document.end() || !shader->is_string()) fail("\"shader\" must be a string");
    auto material = std::make_shared<Material>(name);
    material->shader_ = shader->get<std::string>();
    if (const auto queue = document.find("renderQueue"); queue != document.end()) {
        if (!queue->is_number_integer()) fail("\"renderQueue\" must be an integer");
        material->renderQueue_ = queue->get<int>();
    }
    if (const auto keywords = document.find("keywords"); keywords != document.end()) {
        if (!keywords->is_array()) fail("\"keywords\" must be an array");
        for (const auto& keyword : *keywords) {
            if (!keyword.is_string()) fail("keywords must be strings");
            material->keywords_.push_back(keyword.get<std::string>());
        }
    }
    if (const auto properties = document.find("properties"); properties != document.end()) {
        if (!properties->is_object()) fail("\"properties\" must be an object");
        for (const auto& [key, value] : properties->items()) {
            if (value.is_number()) {
                material->properties_.emplace(key, value.get<float>());
            } else if (value.is_string()) {
                material->properties_.emplace(key, value.get<std::string>());
            } else if (value.is_array() && value.size() == 4 &&
                       std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
                material->properties_.emplace(
                    key, std::array<float, 4>{value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                                              value[3].get<float>()});
            } else {
                fail("property " + key + " must be a number, a 4-vector or a texture name");
            }
        }
    }
    return material;
}

}  // namespace engine
