#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Texture2D;

/// How a material's colour combines with what is already drawn.
enum class BlendMode { Opaque, AlphaBlend, Additive };

/// Draw order buckets: lower queues draw first.
struct RenderQueue {
    static constexpr int Geometry = 2000;    ///< opaque surfaces
    static constexpr int Transparent = 3000; ///< blended surfaces, after all opaque ones
};

/// Surface settings for drawing: the name of a built-in shader program and named properties (textures,
/// colours, floats, ints, vectors) and keywords the program reads. Shared by `std::shared_ptr<Material>`;
/// `copy()` makes a private one (values and keywords copied, textures shared).
///
/// Properties are addressed by `ShaderProperty` id or by name. A property exists once a value was set for it
/// (a null texture included), so a material made for a program declares the slots it offers by setting them;
/// reading a missing property gives a zero value (null for textures).
class Material {
public:
    /// A property value; colours and vectors are both `glm::vec4`.
    using Value = std::variant<float, int, glm::vec4, std::shared_ptr<Texture2D>>;

    /// Names of the built-in shader programs.
    static constexpr std::string_view kLit = "Lit";
    static constexpr std::string_view kUnlit = "Unlit";
    static constexpr std::string_view kFur = "Fur";
    static constexpr std::string_view kParticles = "Particles";
    static constexpr std::string_view kUI = "UI";
    /// Motion vectors only: known so fur objects can carry it; the renderer draws no motion-vector pass.
    static constexpr std::string_view kMotionVectors = "Hidden/BuiltInMotionVectorOnly";
    /// True when a built-in program has this name.
    static bool shaderExists(std::string_view shaderName);

    /// A material for the program `shaderName`; an unknown name logs an error (it draws with "Unlit").
    explicit Material(std::string shaderName = std::string(kLit));
    /// A private copy: same values and keywords, textures shared.
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }

    std::string name;

    const std::string& shaderName() const { return shaderName_; }
    void setShaderName(std::string shaderName);

    bool hasProperty(int id) const { return properties_.contains(id); }
    bool hasProperty(std::string_view property) const;
    /// Every property set, by id.
    const std::map<int, Value>& properties() const { return properties_; }

    void setTexture(int id, std::shared_ptr<Texture2D> texture);
    void setTexture(std::string_view property, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> getTexture(int id) const;
    std::shared_ptr<Texture2D> getTexture(std::string_view property) const;
    /// The texture "_MainTex".
    std::shared_ptr<Texture2D> mainTexture() const { return getTexture(kMainTex); }
    void setMainTexture(std::shared_ptr<Texture2D> texture) { setTexture(kMainTex, std::move(texture)); }

    void setColor(int id, const glm::vec4& color) { properties_[id] = color; }
    void setColor(std::string_view property, const glm::vec4& color);
    glm::vec4 getColor(int id) const { return getVector(id); }
    glm::vec4 getColor(std::string_view property) const;
    /// The colour "_Color".
    glm::vec4 color() const { return getColor(kColor); }
    void setColor(const glm::vec4& color) { setColor(kColor, color); }

    void setVector(int id, const glm::vec4& value) { properties_[id] = value; }
    void setVector(std::string_view property, const glm::vec4& value);
    glm::vec4 getVector(int id) const;
    glm::vec4 getVector(std::string_view property) const;

    /// Floats and ints read each other's values (converted).
    void setFloat(int id, float value) { properties_[id] = value; }
    void setFloat(std::string_view property, float value);
    float getFloat(int id) const;
    float getFloat(std::string_view property) const;
    void setInt(int id, int value) { properties_[id] = value; }
    void setInt(std::string_view property, int value);
    int getInt(int id) const;
    int getInt(std::string_view property) const;

    void enableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void disableKeyword(std::string_view keyword);
    void setKeyword(std::string_view keyword, bool enabled);
    bool isKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& shaderKeywords() const { return keywords_; }

    BlendMode blendMode = BlendMode::Opaque;
    /// Draw both faces (cards, leaves) instead of front faces only.
    bool doubleSided = false;
    /// Lets the renderer draw many objects with this material in one instanced draw.
    bool enableInstancing = false;
    /// The explicit queue, or by default `Geometry` for opaque and `Transparent` for blended materials.
    int renderQueue() const;
    /// Sets an explicit queue; -1 goes back to the default from the blend mode.
    void setRenderQueue(int queue) { renderQueue_ = queue; }
    bool isTransparent() const { return blendMode != BlendMode::Opaque; }

private:
    static constexpr std::string_view kMainTex = "_MainTex";
    static constexpr std::string_view kColor = "_Color";

    template <class T>
    const T* find(int id) const;

    std::string shaderName_;
    std::map<int, Value> properties_;
    std::set<std::string, std::less<>> keywords_;
    int renderQueue_ = -1;
};

} // namespace engine
