/*
 * Runs compute kernels as OpenGL compute programs on the current context and keeps GL copies of
 * the buffers and textures they use. A dispatch goes through `run`: `find` fetches or builds the
 * program, `bind` brings the copies up to date and sets blocks, uniforms and samplers, and after
 * the GL call the buffers behind writable blocks are marked newer on the device. A false result
 * sends the caller on to the CPU device. Buffer copies and pending reads can outlive the device
 * that made them, so they carry its serial number and compare it with the file-wide `liveDevice`
 * before relying on their GL names.
 */
#include "engine/gpu/GlComputeDevice.h"

#include "engine/core/Log.h"
#include "engine/gpu/ComputeBufferStorage.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/Texture2D.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <regex>
#include <set>

namespace engine {
namespace {

// These suffixes are a naming rule for the GLSL sources: a storage block `X_counter` receives the
// append counter of the buffer bound as `X`, and an int or bool uniform `X_bound` tells whether a
// texture is bound as `X`.
constexpr std::string_view counterSuffix = "_counter";
constexpr std::string_view boundSuffix = "_bound";

/// The serial number of the device that lives now (0 for none); buffer copies of earlier ones are stale.
std::uint64_t liveDevice = 0;
// Only counts up, so a serial is not used twice: when device 1 is gone `liveDevice` is 0, and the
// next device is 2, which copies made for 1 do not match.
std::uint64_t lastDevice = 0;
/// The context the live device was made for.
const void* liveContext = nullptr;

/// True when GL names of `device` can be freed: it is the live device and its context is current (a host
/// may destroy its context first; the names then went with it).
bool canFree(std::uint64_t device) {
    return device == liveDevice && GlComputeDevice::currentContext() == liveContext;
}

/// A buffer's copy in GL: a storage buffer with the contents and, for an append buffer, one with the counter.
class GlBuffer final : public DeviceBuffer {
public:
    // Fills the GL buffers from the host bytes at once, so a new copy starts equal to its storage.
    // `counter_` stays 0 unless this is an append buffer, and the other methods test for that. The
    // context must be current.
    GlBuffer(std::uint64_t device, const ComputeBuffer::Storage& storage) : device_(device) {
        glGenBuffers(1, &data_);
        // The copy targets feed neither draws nor dispatches, so working through them leaves the
        // vertex, index and storage bindings of other code alone.
        glBindBuffer(GL_COPY_WRITE_BUFFER, data_);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(storage.bytes.size()),
                     storage.bytes.data(), GL_DYNAMIC_DRAW);
        if (storage.isAppend()) {
            glGenBuffers(1, &counter_);
            glBindBuffer(GL_COPY_WRITE_BUFFER, counter_);
            glBufferData(GL_COPY_WRITE_BUFFER, sizeof(std::uint32_t), &storage.counter, GL_DYNAMIC_DRAW);
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    ~GlBuffer() override {
        // Names of a device (and context) that is gone cannot be freed any more.
        if (canFree(device_)) {
            glDeleteBuffers(1, &data_);
            if (counter_ != 0) {
                glDeleteBuffers(1, &counter_);
            }
        }
    }
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;

    std::uint64_t device() const { return device_; }
    GLuint data() const { return data_; }
    GLuint counter() const { return counter_; }

    // Overwrites in place and cannot grow the GL buffer, so the storage must still have the size
    // it had when the copy was made.
    void upload(const ComputeBuffer::Storage& storage) {
        write(data_, 0, storage.bytes.data(), storage.bytes.size());
        if (counter_ != 0) {
            write(counter_, 0, &storage.counter, sizeof(storage.counter));
        }
    }
    // Waits until the device has finished the commands that write the buffer; `startRead` is the
    // way that does not wait. `counter` is left untouched when it is null or the copy has no
    // counter.
    void download(std::span<std::byte> bytes, std::uint32_t* counter) override {
        read(data_, 0, bytes.data(), bytes.size());
        if (counter != nullptr && counter_ != 0) {
            read(counter_, 0, counter, sizeof(*counter));
        }
    }
    // Defined further down because it needs the complete `GlPendingRead`.
    std::unique_ptr<PendingRead> startRead() override;
    std::uint32_t downloadCounter() override {
        std::uint32_t value = 0;
        if (counter_ != 0) {
            read(counter_, 0, &value, sizeof(value));
        }
        return value;
    }
    // The four bytes move inside GL memory, so the host does not wait. Refused when the
    // destination is no GL copy of the same device, whose names would mean nothing here, or when
    // this buffer has no counter. The flags telling which side is newer are not touched; they are
    // the caller's business.
    bool copyCounter(DeviceBuffer& destination, std::size_t offset) override {
        auto* to = dynamic_cast<GlBuffer*>(&destination);
        if (to == nullptr || to->device_ != device_ || counter_ == 0) {
            return false;
        }
        glBindBuffer(GL_COPY_READ_BUFFER, counter_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, to->data_);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, static_cast<GLintptr>(offset),
                            sizeof(std::uint32_t));
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return true;
    }

private:
    static void write(GLuint buffer, std::size_t offset, const void* source, std::size_t size) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                        source);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    static void read(GLuint buffer, std::size_t offset, void* target, std::size_t size) {
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                           target);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }

    std::uint64_t device_;
    GLuint data_ = 0;
    GLuint counter_ = 0;
};

/// A copy of a buffer in a staging buffer, read once its fence has passed.
class GlPendingRead final : public DeviceBuffer::PendingRead {
public:
    // GL executes commands in order, so the staging buffer gets the contents as of this call, even
    // if a later dispatch overwrites `source` before `finish` runs. The fence comes after the copy
    // and so passes only when the copy is done.
    GlPendingRead(std::uint64_t device, GLuint source, std::size_t size) : device_(device), size_(size) {
        glGenBuffers(1, &staging_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, staging_);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_READ);
        glBindBuffer(GL_COPY_READ_BUFFER, source);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(size));
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Without the flush the copy and its fence could stay queued until something else submits
        // them, and `finish` would then have to wait for the work.
        glFlush();
    }
    ~GlPendingRead() override { release(); }
    GlPendingRead(const GlPendingRead&) = delete;
    GlPendingRead& operator=(const GlPendingRead&) = delete;

    // Meant to be called once, since it gives up the staging buffer and the fence at its end. The
    // result is also empty when mapping fails.
    std::vector<std::byte> finish() override {
        std::vector<std::byte> data;
        if (device_ != liveDevice) {
            return data;
        }
        // Requested a frame ago: the copy has normally passed its fence, so this does not wait.
        glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000});
        // The wait above ends after 1000000000 ns, one second, at the latest. Mapping without the
        // unsynchronized flag still waits for a pending copy, so the bytes read here are complete
        // either way.
        glBindBuffer(GL_COPY_READ_BUFFER, staging_);
        if (const void* mapped =
                glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(size_), GL_MAP_READ_BIT)) {
            const auto* bytes = static_cast<const std::byte*>(mapped);
            // The mapped pointer is valid only until the unmap below, so the bytes are copied out
            // first.
            data.assign(bytes, bytes + size_);
            glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        release();
        return data;
    }

private:
    // Runs from `finish` and again from the destructor; setting `staging_` to 0 makes the second
    // run do nothing. When the device or its context is gone, the names are dropped without a GL
    // call.
    void release() {
        if (canFree(device_) && staging_ != 0) {
            glDeleteSync(fence_);
            glDeleteBuffers(1, &staging_);
        }
        staging_ = 0;
    }

    std::uint64_t device_;
    std::size_t size_;
    GLuint staging_ = 0;
    GLsync fence_ = nullptr;
};

std::unique_ptr<DeviceBuffer::PendingRead> GlBuffer::startRead() {
    if (device_ != liveDevice) {
        return nullptr;
    }
    // The size is asked of GL because the copy does not store it. Only the contents are read this
    // way; an append counter needs `downloadCounter`.
    GLint64 size = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, data_);
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return std::make_unique<GlPendingRead>(device_, data_, static_cast<std::size_t>(size));
}

/// The GL copy of `storage` for `device`, made or brought up to date from the host bytes as needed.
GlBuffer& onDevice(std::uint64_t device, ComputeBuffer::Storage& storage) {
    // The cast gives null both when the storage has no device copy yet and when the copy is of
    // another class; either way a new one is made.
    auto* copy = dynamic_cast<GlBuffer*>(storage.device.get());
    if (copy == nullptr || copy->device() != device) {
        // A copy from another device or a context that is gone: the host bytes are the contents.
        storage.device = std::make_unique<GlBuffer>(device, storage);
        // The new copy was just filled from the host bytes, so the two sides are equal and neither
        // is newer.
        storage.deviceNewer = false;
        storage.hostNewer = false;
        return static_cast<GlBuffer&>(*storage.device);
    }
    // Bytes go up only after the host has written, so repeated dispatches on the same buffer cost
    // no transfer.
    if (storage.hostNewer) {
        copy->upload(storage);
        storage.hostNewer = false;
    }
    return *copy;
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length and reports 0 when there is no log. At least
    // one byte is allocated, and returning through `c_str()` cuts the text at the null, so an
    // empty log gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.c_str();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return text.c_str();
}

// GL reports an array uniform `weights` as `weights[0]`. The last three characters are taken off
// so that the name matches the property the host sets, here 10 − 3 = 7 characters.
std::string resourceName(GLuint program, GLenum interface, GLuint index) {
    GLint length = 0;
    const GLenum property = GL_NAME_LENGTH;
    glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &length);
    std::string name(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramResourceName(program, interface, index, length, nullptr, name.data());
    name = name.c_str();
    if (name.ends_with("[0]")) {
        name.resize(name.size() - 3);
    }
    return name;
}

/// The names of the storage blocks `source` declares readonly.
std::set<std::string, std::less<>> readonlyBlocks(const std::string& source) {
    // Finds `readonly buffer Name` with only whitespace between the words. A block whose
    // qualifiers are written in another order is not found and counts as written: its buffer is
    // then marked newer on the device without need, but no write is missed.
    static const std::regex declaration(R"(\breadonly\s+buffer\s+(\w+))");
    std::set<std::string, std::less<>> names;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

// Keeps text that would break a `#define` line out of the GLSL source: `WIND_2` passes, while
// `2WIND`, `A-B` and the empty string do not.
bool isIdentifier(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

} // namespace

// EGL is asked first, so a context that the host made current without SDL is found too. In this
// file the pointer serves only as an identity to compare, with null for no context.
const void* GlComputeDevice::currentContext() {
    if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) {
        return egl;
    }
    return SDL_GL_GetCurrentContext();
}

// Copies a buffer's contents into a GL buffer of the caller without going through host memory.
// False means the newest contents are not on the live device, or the buffer is released, and the
// caller has to use another way.
bool GlComputeDevice::copyToGlBuffer(const ComputeBuffer& buffer, unsigned target, std::size_t targetSize) {
    if (!buffer.isValid()) {
        return false;
    }
    const ComputeBuffer::Storage& storage = *buffer.storage_;
    const auto* copy = dynamic_cast<const GlBuffer*>(storage.device.get());
    if (!storage.deviceNewer || copy == nullptr || copy->device() != liveDevice || liveDevice == 0) {
        return false;
    }
    const auto size = static_cast<GLsizeiptr>(storage.bytes.size());
    glBindBuffer(GL_COPY_WRITE_BUFFER, target);
    // `target` is reallocated only when its size differs: a target of 1024 bytes for a buffer of
    // 4096 becomes 4096 bytes long, and the caller's own record of the size must follow.
    if (targetSize != storage.bytes.size()) {
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, copy->data());
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return true;
}

// Needs a current context of at least GL 4.3, the first version with compute shaders in core;
// epoxy reports it as 43. The context is tested first because the version query needs one. The new
// device becomes the live one at once, so buffer copies of an earlier device turn stale even if
// that object still exists.
std::unique_ptr<GlComputeDevice> GlComputeDevice::create() {
    const void* context = currentContext();
    if (context == nullptr || epoxy_gl_version() < 43) {
        return nullptr;
    }
    liveDevice = ++lastDevice;
    liveContext = context;
    return std::unique_ptr<GlComputeDevice>(new GlComputeDevice(liveDevice));
}

GlComputeDevice::~GlComputeDevice() {
    // If a later device has taken over, the globals describe that one and must stay as they are.
    // Otherwise the serial goes back to 0 even when the context is no longer current, so buffer
    // copies destroyed later make no GL calls.
    if (liveDevice == serial_) {
        if (canFree(serial_)) {
            for (auto& [key, program] : programs_) {
                glDeleteProgram(program.id);
            }
            for (auto& [texture, copy] : textures_) {
                glDeleteTextures(1, &copy.id);
            }
        }
        liveDevice = 0;
    }
}

// Gives the GL program for the kernel under the shader's present keywords, building it on first
// use. Null means that the kernel has no GLSL source or that it did not build, and the CPU device
// takes over.
const GlComputeDevice::Program* GlComputeDevice::find(const ComputeShader& shader, int kernel) {
    const ComputeKernel& k = *shader.kernels_[static_cast<std::size_t>(kernel)];
    const auto& sources = shader.program_->sources;
    auto source = sources.find(k.name());
    if (source == sources.end()) {
        return nullptr;
    }
    // The keyword set is sorted, so the same keywords give the same text in whatever order they
    // were enabled: B then A still yields the line for A first. The text is part of the cache key,
    // so each combination gets its own program.
    std::string defines;
    for (const auto& keyword : shader.keywords_) {
        if (isIdentifier(keyword)) {
            defines += fmt::format("#define {} 1\n", keyword);
        }
    }
    // The entry is made before compiling and gets its id only after a successful link. A failed
    // build therefore stays in the map with id 0, and later dispatches return null at once instead
    // of compiling and logging again.
    auto [it, added] = programs_.try_emplace({source->second.data(), k.name(), defines});
    Program& program = it->second;
    if (!added) {
        return program.id != 0 ? &program : nullptr;
    }
    const glm::uvec3 size = k.groupSize();
    const std::string text = fmt::format(
        "#version 430 core\n{}layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n"
        "#line 1\n{}",
        defines, size.x, size.y, size.z, source->second);
    const GLuint stage = glCreateShader(GL_COMPUTE_SHADER);
    const char* textData = text.c_str();
    glShaderSource(stage, 1, &textData, nullptr);
    glCompileShader(stage);
    GLint ok = 0;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    const auto failed = [&](std::string_view what, const std::string& log) {
        Log::error(
            fmt::format("ComputeShader \"{}\" kernel \"{}\": the GL source does not {}; it runs on the "
                        "CPU device.\n{}",
                        shader.name(), k.name(), what, log));
        return nullptr;
    };
    if (ok == 0) {
        const std::string log = shaderLog(stage);
        glDeleteShader(stage);
        return failed("compile", log);
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, stage);
    glLinkProgram(id);
    // The stage is still attached, so GL only marks it for deletion and frees it together with the
    // program.
    glDeleteShader(stage);
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        const std::string log = programLog(id);
        glDeleteProgram(id);
        return failed("link", log);
    }
    program.id = id;
    const auto readonly = readonlyBlocks(source->second);
    GLint count = 0;
    // GL lists only active resources, so a block or uniform it dropped as unused needs no binding.
    glGetProgramInterfaceiv(id, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
        const std::string blockName = resourceName(id, GL_SHADER_STORAGE_BLOCK, i);
        const bool counter = blockName.ends_with(counterSuffix);
        // The blocks `strands` and `strands_counter` both lead to the property `strands` (15 − 8 =
        // 7 characters), so one bound buffer serves both.
        const std::string property =
            counter ? blockName.substr(0, blockName.size() - counterSuffix.size()) : blockName;
        // The binding point is set to the block's index, replacing any binding given in the
        // source; `bind` attaches the buffers by the same number.
        glShaderStorageBlockBinding(id, i, i);
        program.blocks.push_back({ShaderProperty::id(property), i, counter, !readonly.contains(blockName)});
    }
    glGetProgramInterfaceiv(id, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
        GLint values[4] = {};
        glGetProgramResourceiv(id, GL_UNIFORM, i, 4, properties, 4, nullptr, values);
        // A block index of −1 means the uniform lies outside any uniform block, and only a
        // location of 0 or more can be set with `glProgramUniform`. Members of uniform blocks are
        // passed over.
        if (values[0] == -1 && values[2] >= 0) {
            std::string name = resourceName(id, GL_UNIFORM, i);
            // Only a single int or bool is taken as a texture flag: `mask_bound` is then stored
            // under the property `mask`, by which `bind` looks up the texture. A float of that
            // name stays an ordinary uniform under its full name.
            const bool bound = name.ends_with(boundSuffix) && (values[1] == GL_INT || values[1] == GL_BOOL) &&
                               values[3] == 1;
            if (bound) {
                name.resize(name.size() - boundSuffix.size());
            }
            program.uniforms.push_back(
                {ShaderProperty::id(name), values[2], static_cast<unsigned>(values[1]), values[3], bound});
        }
    }
    return &program;
}

unsigned GlComputeDevice::program(const ComputeShader& shader, int kernel) {
    const Program* p = find(shader, kernel);
    return p != nullptr ? p->id : 0;
}

// Buffer problems are collected over all blocks, so one message names them all, separated by
// semicolons. An unset texture or value is no failure. Uniforms are set on the program by id, so
// it need not be current yet.
bool GlComputeDevice::bind(ComputeShader& shader, int kernel, const Program& program, std::string& failures) {
    const auto& buffers = shader.slots_[static_cast<std::size_t>(kernel)].buffers;
    for (const Block& block : program.blocks) {
        auto it = buffers.find(block.property);
        std::string_view problem;
        if (it == buffers.end() || it->second.id() == 0) {
            problem = " is not set";
        } else if (!it->second.isValid()) {
            problem = " was released";
        } else if (block.counter && !it->second.hasType(ComputeBufferType::Append)) {
            problem = " is not an append buffer";
        }
        if (!problem.empty()) {
            failures += fmt::format("{}buffer \"{}\"{}", failures.empty() ? "" : "; ",
                                    ShaderProperty::name(block.property), problem);
            continue;
        }
        // `onDevice` uploads host writes before the kernel can read them. When a buffer serves a
        // contents block and a counter block, the second call finds the copy up to date.
        const GlBuffer& copy = onDevice(serial_, *it->second.storage_);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, block.index, block.counter ? copy.counter() : copy.data());
    }
    if (!failures.empty()) {
        return false;
    }
    const GLuint id = program.id;
    const auto& textures = shader.slots_[static_cast<std::size_t>(kernel)].textures;
    GLint textureUnit = 0;
    for (const Uniform& u : program.uniforms) {
        if (u.textureBound) {
            const auto it = textures.find(u.property);
            glProgramUniform1i(id, u.location, it != textures.end() && it->second ? 1 : 0);
            continue;
        }
        const int n = u.arraySize;
        // Each lookup is null when the property is unset or holds another type, and the scalar,
        // vector and matrix cases then write zero. The write matters because GL programs keep
        // uniform values between dispatches, and shaders sharing a program would otherwise see
        // each other's.
        const double* number = shader.value<double>(u.property);
        const glm::vec4* vector = shader.value<glm::vec4>(u.property);
        const glm::mat4* matrix = shader.value<glm::mat4>(u.property);
        // Limits an upload to the declared array: 20 values for an array of 8 set 8 elements. With
        // only 3 values, the other 5 elements keep what they held before.
        const auto count = [n](const auto* values) {
            return values != nullptr ? static_cast<GLsizei>(std::min<std::size_t>(values->size(), n)) : 0;
        };
        switch (u.type) {
        case GL_INT:
        case GL_BOOL:
            if (const auto* values = shader.value<std::vector<int>>(u.property); n > 1 && values != nullptr) {
                glProgramUniform1iv(id, u.location, count(values), values->data());
            } else {
                // Scalars are stored as double whichever setter was used, so a value of 2.7 from
                // `setFloat` arrives here as 2.
                glProgramUniform1i(id, u.location, number != nullptr ? static_cast<int>(*number) : 0);
            }
            break;
        case GL_UNSIGNED_INT:
            // The detour over int lets a negative value wrap, so −1 arrives as 4294967295;
            // converting a negative double straight to unsigned is undefined in C++.
            glProgramUniform1ui(id, u.location,
                                number != nullptr ? static_cast<GLuint>(static_cast<int>(*number)) : 0u);
            break;
        case GL_FLOAT:
            if (const auto* values = shader.value<std::vector<float>>(u.property);
                n > 1 && values != nullptr) {
                glProgramUniform1fv(id, u.location, count(values), values->data());
            } else {
                glProgramUniform1f(id, u.location, number != nullptr ? static_cast<float>(*number) : 0.0f);
            }
            break;
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4: {
            // Stored vector arrays hold four floats per element, which matches only a vec4 array
            // in the shader; the narrower types take the single vector and drop its last
            // components.
            if (const auto* values = shader.value<std::vector<glm::vec4>>(u.property);
                n > 1 && values != nullptr && u.type == GL_FLOAT_VEC4) {
                glProgramUniform4fv(id, u.location, count(values), glm::value_ptr(values->front()));
                break;
            }
            const glm::vec4 v = vector != nullptr ? *vector : glm::vec4(0.0f);
            if (u.type == GL_FLOAT_VEC2) {
                glProgramUniform2f(id, u.location, v.x, v.y);
            } else if (u.type == GL_FLOAT_VEC3) {
                glProgramUniform3f(id, u.location, v.x, v.y, v.z);
            } else {
                glProgramUniform4f(id, u.location, v.x, v.y, v.z, v.w);
            }
            break;
        }
        case GL_FLOAT_MAT3: {
            // Keeps the upper left 3×3 part of the stored matrix. An unset matrix becomes all
            // zeros, not the identity.
            const glm::mat3 m(matrix != nullptr ? *matrix : glm::mat4(0.0f));
            glProgramUniformMatrix3fv(id, u.location, 1, GL_FALSE, glm::value_ptr(m));
            break;
        }
        case GL_FLOAT_MAT4:
            if (const auto* values = shader.value<std::vector<glm::mat4>>(u.property);
                n > 1 && values != nullptr) {
                glProgramUniformMatrix4fv(id, u.location, count(values), GL_FALSE,
                                          glm::value_ptr(values->front()));
            } else {
                const glm::mat4 m = matrix != nullptr ? *matrix : glm::mat4(0.0f);
                glProgramUniformMatrix4fv(id, u.location, 1, GL_FALSE, glm::value_ptr(m));
            }
            break;
        case GL_SAMPLER_2D: {
            auto it = textures.find(u.property);
            glProgramUniform1i(id, u.location, textureUnit);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(textureUnit));
            // `textureOf` may bind and unbind the copy on this same unit while uploading; it runs
            // before the outer bind, so the unit ends with the right texture. Binding 0 for an
            // unset one keeps the kernel from sampling whatever was left on the unit.
            glBindTexture(GL_TEXTURE_2D, it != textures.end() ? textureOf(it->second) : 0);
            glActiveTexture(GL_TEXTURE0);
            ++textureUnit;
            break;
        }
        default:
            // An unsupported type stops the dispatch with an error, so the kernel does not run
            // with a uniform nobody set. A new GLSL uniform type needs its own case above.
            failures = fmt::format("uniform \"{}\" has a type (0x{:x}) the GL device does not set",
                                   ShaderProperty::name(u.property), u.type);
            return false;
        }
    }
    return true;
}

// Returns the GL copy of a texture and uploads only when the texture is new or its content version
// has changed. Null and empty textures give 0.
unsigned GlComputeDevice::textureOf(const std::shared_ptr<const Texture2D>& texture) {
    if (!texture || texture->width() < 1 || texture->height() < 1) {
        return 0;
    }
    TextureCopy& copy = textures_[texture.get()];
    // The map goes by address, which a new texture can get after an old one is destroyed. The weak
    // reference tells them apart, as a dead one locks to null; the GL name is then reused with the
    // new contents.
    const bool fresh = copy.id == 0 || copy.source.lock() != texture;
    if (!fresh && copy.version == texture->contentVersion()) {
        return copy.id;
    }
    if (copy.id == 0) {
        glGenTextures(1, &copy.id);
    }
    copy.source = texture;
    copy.version = texture->contentVersion();
    // Every format other than the two float ones below is uploaded as four bytes per pixel, so a
    // format of another layout needs its own branch.
    GLenum internal = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    if (texture->format() == TextureFormat::RGBAFloat) {
        internal = GL_RGBA32F;
        type = GL_FLOAT;
    } else if (texture->format() == TextureFormat::RFloat) {
        internal = GL_R32F;
        format = GL_RED;
        type = GL_FLOAT;
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, copy.id);
    // The rows are handed over without padding. If other code had left an alignment of 8, GL would
    // step 16 bytes for a row of three RGBA8 pixels that has only 12. The old value is put back
    // after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), texture->width(), texture->height(), 0,
                 format, type, texture->data().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // GL's default minifying filter needs mipmaps, and only level 0 is uploaded; without these
    // settings the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return copy.id;
}

// The path shared by direct and indirect dispatches, which differ only in `issue`. It is called
// once, with the program current and its blocks, uniforms and textures in place.
template <class Run>
bool GlComputeDevice::run(ComputeShader& shader, int kernel, Run&& issue) {
    const Program* program = find(shader, kernel);
    if (program == nullptr) {
        return false;
    }
    std::string failures;
    if (!bind(shader, kernel, *program, failures)) {
        Log::error(fmt::format("ComputeShader \"{}\" kernel \"{}\": {}; dispatch skipped.", shader.name(),
                               shader.kernels_[static_cast<std::size_t>(kernel)]->name(), failures));
        // True although nothing ran: with false, `ComputeShader` would go on and try the same
        // dispatch on the CPU device.
        return true;
    }
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program->id);
    issue();
    glUseProgram(static_cast<GLuint>(previous));
    // GL does not order storage writes against later use by itself. The barrier makes them visible
    // to following dispatches, draws, buffer copies and indirect arguments.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    const auto& buffers = shader.slots_[static_cast<std::size_t>(kernel)].buffers;
    for (const Block& block : program->blocks) {
        if (block.written) {
            // `at` finds the buffer because `bind` has checked every block. The results stay on
            // the device, and the flag makes host code fetch them when it needs them. An append
            // buffer written through both its blocks raises the version by two, so only a change
            // of the number has meaning.
            ComputeBuffer::Storage& storage = *buffers.at(block.property).storage_;
            storage.deviceNewer = true;
            ++storage.contentVersion;
        }
    }
    return true;
}

bool GlComputeDevice::dispatch(ComputeShader& shader, int kernel, glm::uvec3 groups) {
    return run(shader, kernel, [&] { glDispatchCompute(groups.x, groups.y, groups.z); });
}

bool GlComputeDevice::dispatchIndirect(ComputeShader& shader, int kernel, const ComputeBuffer& arguments,
                                       std::size_t offset) {
    return run(shader, kernel, [&] {
        // Counts written by an earlier kernel are used where they are, without a download, while
        // counts written by the host are uploaded first. `ComputeShader::dispatchIndirect` has
        // already checked that `offset` is a multiple of 4 and that 12 bytes follow it.
        const GlBuffer& copy = onDevice(serial_, *arguments.storage_);
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, copy.data());
        glDispatchComputeIndirect(static_cast<GLintptr>(offset));
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    });
}

} // namespace engine
