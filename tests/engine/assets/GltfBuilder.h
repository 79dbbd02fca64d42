/*
 * Assembles a glTF document in memory: arrays are appended to one binary buffer, and the matching
 * buffer views and accessors are added to a JSON tree. The returned indices are what a test puts
 * into its meshes, skins and animations. Both the tree and the buffer are public, so a test can
 * add to them or spoil them before gltf(), gltfBytes() or glb() turns them into text or bytes.
 * Those writers work on copies, so the builder can be changed and written again.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

/// Writes small glTF files for tests: one binary buffer, a buffer view and an accessor per array.
class GltfBuilder {
public:
    // Component type codes as the glTF standard defines them; the loader uses them to tell how
    // wide each stored number is.
    static constexpr int kFloat = 5126;
    static constexpr int kUnsignedByte = 5121;
    static constexpr int kUnsignedShort = 5123;
    static constexpr int kUnsignedInt = 5125;

    nlohmann::json json = {{"asset", {{"version", "2.0"}}}};
    std::vector<std::uint8_t> bin;

    /// A buffer view over `bytes` (appended to the buffer, 4-byte aligned); its index.
    int view(std::span<const std::uint8_t> bytes) {
        // Rounds the size up to a multiple of four, so 13 bytes become 16, and zeros fill the gap.
        // Floats and matrices then start on an aligned offset.
        bin.resize((bin.size() + 3) / 4 * 4);
        // The offset is the buffer's size before the bytes are inserted, so this has to come
        // before the insert below.
        json["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}});
        bin.insert(bin.end(), bytes.begin(), bytes.end());
        return static_cast<int>(json["bufferViews"].size()) - 1;
    }

    /// An accessor of `type` ("VEC3", ...) over `values` stored as `T`; its index.
    template <class T>
    int accessor(const std::vector<T>& values, const std::string& type, int componentType,
                 bool normalized = false) {
        // VEC2, VEC3 and VEC4 end in their component count: '3' - '0' is 3. Other type names would
        // give a meaningless count.
        const int components = type == "SCALAR" ? 1 : type == "MAT4" ? 16 : type.back() - '0';
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
        // Calling view() here appends the data and its buffer view first. The count is in
        // elements, not numbers: 12 floats as VEC3 are 4.
        nlohmann::json a = {{"bufferView", view({bytes, values.size() * sizeof(T)})},
                            {"componentType", componentType},
                            {"count", values.size() / static_cast<std::size_t>(components)},
                            {"type", type}};
        if (normalized) {
            a["normalized"] = true;
        }
        json["accessors"].push_back(a);
        return static_cast<int>(json["accessors"].size()) - 1;
    }
    int floats(const std::vector<float>& values, const std::string& type) {
        return accessor(values, type, kFloat);
    }
    int indices(const std::vector<std::uint16_t>& values) {
        return accessor(values, "SCALAR", kUnsignedShort);
    }

    /// The .gltf text, the buffer as a base64 data URI (or as `binUri`, to be written next to it), unless
    /// `json` names its buffers itself.
    std::string gltf(const std::string& binUri = {}) const {
        nlohmann::json out = json;
        // A test that sets its own "buffers" keeps them, which is how a reference to an absent
        // file gets into the output.
        if (!bin.empty() && !out.contains("buffers")) {
            out["buffers"] = {
                {{"byteLength", bin.size()},
                 {"uri", binUri.empty() ? "data:application/octet-stream;base64," + base64(bin) : binUri}}};
        }
        return out.dump();
    }
    std::vector<std::uint8_t> gltfBytes() const {
        const std::string text = gltf();
        return {text.begin(), text.end()};
    }

    /// The .glb bytes: header, JSON chunk and the buffer as the BIN chunk.
    std::vector<std::uint8_t> glb() const {
        nlohmann::json out = json;
        if (!bin.empty()) {
            // Replaces whatever the tree says about buffers. An entry without a uri stands for the
            // BIN chunk, and its length is the one before padding.
            out["buffers"] = {{{"byteLength", bin.size()}}};
        }
        std::string text = out.dump();
        // JSON is padded with spaces, which a parser skips; zeros would make the text invalid.
        text.resize((text.size() + 3) / 4 * 4, ' ');
        std::vector<std::uint8_t> payload = bin;
        payload.resize((payload.size() + 3) / 4 * 4, 0);
        std::vector<std::uint8_t> file;
        // Appends the number's bytes as they lie in memory. The format is little-endian, so this
        // relies on a little-endian host.
        auto word = [&](std::uint32_t v) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
            file.insert(file.end(), b, b + 4);
        };
        // A 12-byte file header, then 8 bytes of length and type before each chunk. An empty
        // buffer writes no BIN chunk and adds nothing.
        const auto length = 12 + 8 + text.size() + (payload.empty() ? 0 : 8 + payload.size());
        file.insert(file.end(), {'g', 'l', 'T', 'F'});
        word(2);
        word(static_cast<std::uint32_t>(length));
        word(static_cast<std::uint32_t>(text.size()));
        word(0x4E4F534A); // "JSON"
        file.insert(file.end(), text.begin(), text.end());
        if (!payload.empty()) {
            word(static_cast<std::uint32_t>(payload.size()));
            word(0x004E4942); // "BIN"
            file.insert(file.end(), payload.begin(), payload.end());
        }
        return file;
    }

    static std::string base64(std::span<const std::uint8_t> bytes) {
        static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            // Packs three bytes into 24 bits, with zeros for those past the end. The single byte
            // 255 gives the digits 63 and 48 and then two '=' signs: "/w==".
            const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
            out += kDigits[(n >> 18) & 63];
            out += kDigits[(n >> 12) & 63];
            out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
        }
        return out;
    }
};
