/*
 * Stores each property as one tagged value under its id and reads it back by the type asked for.
 * The overloads that take a name turn it into an id with ShaderProperty::id() and forward to the
 * id versions. Setting a property replaces its old value even when the type differs, and a getter
 * that finds an unsuitable type answers as if the property were missing.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"
#include "engine/gpu/ShaderProperty.h"

#include <algorithm>
#include <array>

namespace engine {

bool Material::shaderExists(std::string_view shaderName) {
    static constexpr std::array kPrograms{kLit, kUnlit, kFur, kParticles, kUI, kMotionVectors};
    return std::find(kPrograms.begin(), kPrograms.end(), shaderName) != kPrograms.end();
}

Material::Material(std::string shaderName) {
    setShaderName(std::move(shaderName));
}

void Material::setShaderName(std::string shaderName) {
    // An unknown name is only reported; it is stored all the same, and shaderName() returns it.
    if (!shaderExists(shaderName)) {
        Log::error(fmt::format("There is no shader '{}'; the material draws unlit.", shaderName));
    }
    shaderName_ = std::move(shaderName);
}

template <class T>
const T* Material::find(int id) const {
    const auto it = properties_.find(id);
    // get_if yields null when the entry holds another type, so callers handle absent and
    // mismatched values alike. The pointer refers into the map and must not be kept across a later
    // set.
    return it == properties_.end() ? nullptr : std::get_if<T>(&it->second);
}

bool Material::hasProperty(std::string_view property) const {
    return hasProperty(ShaderProperty::id(property));
}

void Material::setTexture(int id, std::shared_ptr<Texture2D> texture) {
    properties_[id] = std::move(texture);
}

void Material::setTexture(std::string_view property, std::shared_ptr<Texture2D> texture) {
    setTexture(ShaderProperty::id(property), std::move(texture));
}

std::shared_ptr<Texture2D> Material::getTexture(int id) const {
    const auto* texture = find<std::shared_ptr<Texture2D>>(id);
    return texture ? *texture : nullptr;
}

std::shared_ptr<Texture2D> Material::getTexture(std::string_view property) const {
    return getTexture(ShaderProperty::id(property));
}

void Material::setColor(std::string_view property, const glm::vec4& color) {
    setColor(ShaderProperty::id(property), color);
}

glm::vec4 Material::getColor(std::string_view property) const {
    return getColor(ShaderProperty::id(property));
}

void Material::setVector(std::string_view property, const glm::vec4& value) {
    setVector(ShaderProperty::id(property), value);
}

glm::vec4 Material::getVector(int id) const {
    const auto* value = find<glm::vec4>(id);
    return value ? *value : glm::vec4(0.0f);
}

glm::vec4 Material::getVector(std::string_view property) const {
    return getVector(ShaderProperty::id(property));
}

void Material::setFloat(std::string_view property, float value) {
    setFloat(ShaderProperty::id(property), value);
}

float Material::getFloat(int id) const {
    // A stored float is preferred; otherwise an int is converted, so a property set to the int 3
    // reads as 3.0.
    if (const auto* value = find<float>(id)) {
        return *value;
    }
    const auto* value = find<int>(id);
    return value ? static_cast<float>(*value) : 0.0f;
}

float Material::getFloat(std::string_view property) const {
    return getFloat(ShaderProperty::id(property));
}

void Material::setInt(std::string_view property, int value) {
    setInt(ShaderProperty::id(property), value);
}

int Material::getInt(int id) const {
    if (const auto* value = find<int>(id)) {
        return *value;
    }
    const auto* value = find<float>(id);
    // The cast drops the fraction: 2.9 reads as 2 and -2.9 as -2.
    return value ? static_cast<int>(*value) : 0;
}

int Material::getInt(std::string_view property) const {
    return getInt(ShaderProperty::id(property));
}

void Material::disableKeyword(std::string_view keyword) {
    // The set's transparent comparator lets find() take the view without building a string;
    // erasing by iterator then avoids a second lookup. A keyword that is not set is left alone.
    if (const auto it = keywords_.find(keyword); it != keywords_.end()) {
        keywords_.erase(it);
    }
}

void Material::setKeyword(std::string_view keyword, bool enabled) {
    if (enabled) {
        enableKeyword(keyword);
    } else {
        disableKeyword(keyword);
    }
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

int Material::renderQueue() const {
    // Any negative value means no explicit queue, while 0 is a valid one. The default is worked
    // out on each call, so it follows later changes of blendMode.
    if (renderQueue_ >= 0) {
        return renderQueue_;
    }
    return blendMode == BlendMode::Opaque ? RenderQueue::Geometry : RenderQueue::Transparent;
}

} // namespace engine
