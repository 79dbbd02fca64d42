/*
 * Uploads raw vertex bytes to one GL buffer and draws them as triangles, with a vertex array that
 * remembers the attribute layout set up in the constructor.
 */
#include "engine/render/gl/StreamingVertexBuffer.h"

#include <epoxy/gl.h>

namespace engine {

StreamingVertexBuffer::StreamingVertexBuffer(int stride, std::initializer_list<Attribute> attributes)
    : stride_(stride) {
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    for (const Attribute& attribute : attributes) {
        glEnableVertexAttribArray(GLuint(attribute.location));
        // The vertex array records the buffer bound at this moment, so the buffer must be bound
        // before this call.
        glVertexAttribPointer(GLuint(attribute.location), attribute.components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(std::size_t(attribute.offset)));
    }
    glBindVertexArray(0);
}

StreamingVertexBuffer::~StreamingVertexBuffer() {
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &buffer_);
}

void StreamingVertexBuffer::drawTriangles(std::span<const std::byte> vertices) {
    if (vertices.empty()) {
        return;
    }
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    if (vertices.size() > capacity_) {
        // Growing at least doubles the storage, so slowly rising sizes reallocate rarely: from
        // 1000 bytes, a request for 1200 gives 2000, and one for 5000 gives 5000.
        capacity_ = std::max(vertices.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size()), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / std::size_t(stride_)));
    glBindVertexArray(0);
}

} // namespace engine
