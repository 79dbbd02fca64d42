#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace engine {

/// A vertex buffer rewritten every time it is drawn, for geometry built on the CPU each frame (UI quads,
/// particle billboards). Its storage grows when needed and is otherwise rewritten in place. Needs the GL
/// context for its whole life.
class StreamingVertexBuffer {
public:
    /// One float attribute: shader location, component count and byte offset in the vertex.
    struct Attribute {
        int location;
        int components;
        int offset;
    };

    StreamingVertexBuffer(int stride, std::initializer_list<Attribute> attributes);
    ~StreamingVertexBuffer();
    StreamingVertexBuffer(const StreamingVertexBuffer&) = delete;
    StreamingVertexBuffer& operator=(const StreamingVertexBuffer&) = delete;

    /// Uploads `vertices` (whole vertices of `stride` bytes) and draws them as triangles with the current
    /// program; nothing when empty.
    void drawTriangles(std::span<const std::byte> vertices);

private:
    int stride_;
    unsigned int vertexArray_ = 0;
    unsigned int buffer_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace engine
