/*
 * Builds a tinygltf model in memory and serialises it to .glb bytes. Vertex arrays, PNG pictures,
 * skin matrices and animation keys are all appended to one shared buffer, and the rest of the
 * model refers to them by index. Negating x mirrors the space, so normals, tangents, triangle
 * winding, bone offsets and rotation keys each get a matching conversion; changing one alone
 * breaks the agreement between them. Node numbers are fixed as well: the body is node 0 and each
 * bone is its own number plus one.
 */
#include "content/pets/PetGltfWriter.h"

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <sstream>
#include <stb_image_write.h>
#include <tiny_gltf.h>

namespace content {
namespace {

/// The mirror between our left-handed axes and glTF's right-handed ones: x negated.
glm::vec3 mirror(glm::vec3 v) {
    return {-v.x, v.y, v.z};
}

/// Appends typed data to the one buffer, padded to four bytes, as a new buffer view.
class BufferBuilder {
public:
    // Adds the buffer that the views refer to as buffer 0. The builder keeps a reference to the
    // model, so the model must outlive it.
    explicit BufferBuilder(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    // Returns the index of the new view. Padding goes in before the data and is not counted in any
    // view's length: after a 10-byte PNG, two zero bytes are added and the next view starts at 12.
    // glTF wants accessor data aligned to its component size, and four bytes cover the floats and
    // 32-bit indices used here. A target of 0 stands for none, as for pictures, keys and matrices.
    int view(const void* data, std::size_t bytes, int target = 0) {
        auto& buffer = model_.buffers.front().data;
        while (buffer.size() % 4 != 0) {
            buffer.push_back(0);
        }
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        view.target = target;
        const auto* begin = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), begin, begin + bytes);
        model_.bufferViews.push_back(view);
        return static_cast<int>(model_.bufferViews.size()) - 1;
    }

    // Stores `values` as one tightly packed view and describes it. T must match `componentType`
    // and `type` exactly, because the element count comes from the vector and the byte length from
    // sizeof(T): 100 vec3 values with FLOAT and VEC3 give count 100 and 1200 bytes. Bounds are not
    // computed; callers that need them set them on the returned index.
    template <typename T>
    int accessor(const std::vector<T>& values, int componentType, int type, int target = 0,
                 bool normalized = false) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view(values.data(), values.size() * sizeof(T), target);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = values.size();
        accessor.normalized = normalized;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size()) - 1;
    }

private:
    tinygltf::Model& model_;
};

std::vector<unsigned char> encodePng(const PetImage& image) {
    // PNG rows run from the top; the image keeps its bottom row first.
    std::vector<std::uint8_t> flipped(image.rgba.size());
    // Four bytes per pixel, so `rgba` must hold width × height × 4 bytes. With height 4, output
    // row 0 is copied from source row 3.
    const auto row = static_cast<std::size_t>(image.width * 4);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row,
                    image.rgba.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
    }
    std::vector<unsigned char> png;
    // stb_image_write takes a plain function pointer, so the lambda captures nothing and reaches
    // `png` through the context argument. Appending gives the whole file however many pieces it
    // arrives in.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            const auto* bytes = static_cast<const unsigned char*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, image.width, image.height, 4, flipped.data(), image.width * 4);
    return png;
}

// Embeds the picture as a PNG inside the buffer and returns the texture's index, not the image's.
// Every texture uses sampler 0, which `write` adds to the model.
int addTexture(tinygltf::Model& model, BufferBuilder& buffers, const PetImage& image, const char* name) {
    const std::vector<unsigned char> png = encodePng(image);
    tinygltf::Image entry;
    entry.name = name;
    entry.mimeType = "image/png";
    entry.bufferView = buffers.view(png.data(), png.size());
    model.images.push_back(entry);
    tinygltf::Texture texture;
    texture.name = name;
    texture.source = static_cast<int>(model.images.size()) - 1;
    texture.sampler = 0;
    model.textures.push_back(texture);
    return static_cast<int>(model.textures.size()) - 1;
}

} // namespace

// Normals, uvs and tangents are read with the position's index, so these arrays must be at least
// as long as `positions`.
std::vector<std::uint8_t> PetGltfWriter::write(const PetBlueprint& blueprint, const PetGeometry& geometry) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "grooming-shop pet generator";
    BufferBuilder buffers(model);

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> tangents;
    // Starting with the limits reversed makes the first vertex replace both. They are taken from
    // the mirrored positions, since they must describe the data as stored.
    glm::vec3 lower(1e9f);
    glm::vec3 upper(-1e9f);
    for (std::size_t i = 0; i < geometry.positions.size(); ++i) {
        positions.push_back(mirror(geometry.positions[i]));
        normals.push_back(mirror(geometry.normals[i]));
        // glTF counts v from the top of the picture, and `encodePng` reverses the rows to match: v
        // = 0.25 becomes 0.75 and still meets the same texel.
        uvs.emplace_back(geometry.uvs[i].x, 1.0f - geometry.uvs[i].y);
        // The mirror negates x, and w so that the bitangent still runs up the image.
        const glm::vec4& t = geometry.tangents[i];
        tangents.emplace_back(-t.x, t.y, t.z, -t.w);
        lower = glm::min(lower, positions.back());
        upper = glm::max(upper, positions.back());
    }
    // Mirroring turns every triangle inside out: each is rewound.
    std::vector<std::uint32_t> indices;
    // Comparing t + 2 with the size skips an incomplete last triple and copes with an empty list.
    // Corners (0, 1, 2) come out as (0, 2, 1).
    for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
        for (const std::size_t corner : {t, t + 2, t + 1}) {
            indices.push_back(static_cast<std::uint32_t>(geometry.indices[corner]));
        }
    }

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    const int position = buffers.accessor(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                          TINYGLTF_TARGET_ARRAY_BUFFER);
    // glTF requires bounds on the POSITION accessor.
    model.accessors[static_cast<std::size_t>(position)].minValues = {lower.x, lower.y, lower.z};
    model.accessors[static_cast<std::size_t>(position)].maxValues = {upper.x, upper.y, upper.z};
    primitive.attributes["POSITION"] = position;
    primitive.attributes["NORMAL"] = buffers.accessor(normals, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                      TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["TANGENT"] = buffers.accessor(tangents, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                       TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["TEXCOORD_0"] = buffers.accessor(uvs, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                          TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    // Joints pass through unchanged because they index the skin's joint list, which is filled in
    // bone order below.
    primitive.attributes["JOINTS_0"] =
        buffers.accessor(geometry.joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4,
                         TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["WEIGHTS_0"] = buffers.accessor(geometry.weights, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                         TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.indices = buffers.accessor(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                         TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    primitive.material = 0;

    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    // Clamping keeps samples at the border of the atlas from blending with the opposite edge.
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    model.samplers.push_back(sampler);
    tinygltf::Material material;
    material.name = blueprint.name;
    // The dirty coat must be added before the washed one, so that they become textures 0 and 1.
    material.pbrMetallicRoughness.baseColorTexture.index =
        addTexture(model, buffers, geometry.dirty, "Dirty");
    // glTF takes a missing metallic factor as 1, which would render the coat as metal.
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.9;
    model.materials.push_back(material);
    // No material refers to this texture; a reader finds it by its index or name.
    addTexture(model, buffers, geometry.washed, "Washed");

    tinygltf::Mesh mesh;
    mesh.name = blueprint.name;
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);

    // Node 0 is the body; node 1 + b is bone b.
    tinygltf::Node body;
    body.name = "Body";
    body.mesh = 0;
    body.skin = 0;
    model.nodes.push_back(body);
    tinygltf::Skin skin;
    skin.name = "Skeleton";
    std::vector<glm::mat4> inverseBinds;
    for (std::size_t b = 0; b < blueprint.bones.size(); ++b) {
        const PetBone& bone = blueprint.bones[b];
        tinygltf::Node node;
        node.name = bone.name;
        // Bone heads share one space, while a glTF node is placed relative to its parent. A parent
        // head at (0, 1, 0) and a child head at (0.2, 1.5, 0) give (0.2, 0.5, 0), mirrored to
        // (-0.2, 0.5, 0). A negative parent marks a root, measured from the origin.
        const glm::vec3 parentHead =
            bone.parent >= 0 ? blueprint.bones[static_cast<std::size_t>(bone.parent)].head : glm::vec3(0.0f);
        const glm::vec3 local = mirror(bone.head - parentHead);
        if (local != glm::vec3(0.0f)) {
            node.translation = {local.x, local.y, local.z};
        }
        // The blueprint links each bone to its parent, but glTF lists children. Scanning all bones
        // works whatever order they come in.
        for (std::size_t child = 0; child < blueprint.bones.size(); ++child) {
            if (blueprint.bones[child].parent == static_cast<int>(b)) {
                node.children.push_back(static_cast<int>(child) + 1);
            }
        }
        model.nodes.push_back(node);
        skin.joints.push_back(static_cast<int>(b) + 1);
        // Bone nodes have no rest rotation or scale, so undoing a bone's rest placement is just a
        // shift by minus its mirrored head. Giving the nodes a rest rotation would need it
        // inverted here too.
        inverseBinds.push_back(glm::translate(glm::mat4(1.0f), -mirror(bone.head)));
    }
    // Node 1 is bone 0, which must be the ancestor of all other bones: the scene lists only it and
    // the body as roots.
    skin.skeleton = 1;
    skin.inverseBindMatrices =
        buffers.accessor(inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4);
    model.skins.push_back(skin);

    for (const PetClip& clip : geometry.clips) {
        tinygltf::Animation animation;
        animation.name = clip.name;
        for (const PetClip::Channel& channel : clip.channels) {
            // Both forms are filled for each channel, and only the one that fits its path is
            // written.
            std::vector<glm::vec4> values;
            std::vector<glm::vec3> scales;
            for (const glm::vec4& v : channel.values) {
                // A rotation (x, y, z, w) mirrors to (x, -y, -z, w); a scale stays.
                values.emplace_back(v.x, -v.y, -v.z, v.w);
                scales.emplace_back(v.x, v.y, v.z);
            }
            tinygltf::AnimationSampler animationSampler;
            animationSampler.input =
                buffers.accessor(channel.times, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR);
            auto& input = model.accessors[static_cast<std::size_t>(animationSampler.input)];
            // glTF requires bounds on key times. Taking the first and last key relies on the times
            // being ascending and not empty. `input` refers into `model.accessors`, so it must not
            // be used after the next accessor is added, which may move the elements.
            input.minValues = {channel.times.front()};
            input.maxValues = {channel.times.back()};
            const bool rotation = channel.path == PetClip::Channel::Path::Rotation;
            animationSampler.output =
                rotation ? buffers.accessor(values, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4)
                         : buffers.accessor(scales, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
            animationSampler.interpolation = "LINEAR";
            animation.samplers.push_back(animationSampler);
            tinygltf::AnimationChannel target;
            // Samplers are numbered within their own animation, one per channel.
            target.sampler = static_cast<int>(animation.samplers.size()) - 1;
            target.target_node = channel.bone + 1;
            target.target_path = rotation ? "rotation" : "scale";
            animation.channels.push_back(target);
        }
        model.animations.push_back(animation);
    }

    tinygltf::Scene scene;
    scene.name = blueprint.name;
    scene.nodes = {0, 1};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    // The last two arguments turn pretty printing off and the binary form on.
    writer.WriteGltfSceneToStream(&model, stream, false, true);
    const std::string bytes = stream.str();
    return {bytes.begin(), bytes.end()};
}

} // namespace content
