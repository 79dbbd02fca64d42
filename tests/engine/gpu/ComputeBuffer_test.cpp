/*
 * Checks the storage, element views, version counter and append counter of compute buffers. Data
 * goes in through setData, writable views or appends and is read back with getData, so a wrong
 * range or offset shows up as wrong contents. Refused calls are checked from two sides: the
 * contents stay as they were, and a LogCapture opened just before the call holds the error.
 * Handles are copied freely in these tests, and the copies refer to one shared buffer.
 */
#include "engine/core/Log.h"
#include "engine/gpu/ComputeBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

TEST(ComputeBuffer, MadeZeroFilledAndRejectsEmptySizes) {
    ComputeBuffer buffer(10, 228);
    EXPECT_TRUE(buffer.isValid());
    EXPECT_EQ(buffer.count(), 10u);
    EXPECT_EQ(buffer.stride(), 228u);
    EXPECT_EQ(buffer.sizeBytes(), 2280u);
    for (std::byte b : buffer.getData<std::byte>()) {
        ASSERT_EQ(b, std::byte{0});
    }

    // A zero count and a zero stride are refused alike. The object is still constructed, but it is
    // invalid, has size 0 and logs one error.
    for (auto [count, stride] : {std::pair<std::size_t, std::size_t>{0, 4}, {4, 0}}) {
        LogCapture log;
        ComputeBuffer empty(count, stride);
        EXPECT_FALSE(empty.isValid());
        EXPECT_EQ(empty.sizeBytes(), 0u);
        EXPECT_EQ(log.count(fmt::format("ComputeBuffer: cannot make a buffer of {} elements of {} bytes.",
                                        count, stride)),
                  1);
    }
}

TEST(ComputeBuffer, SetAndGetDataOverRanges) {
    // The ranges are given in elements, not bytes. A case is valid only if both dataStart + count
    // <= 5 and bufferStart + count <= 8 hold. A count of 0 may start right at the end, as in {0,
    // 8, 0}, but not beyond it, as in {0, 9, 0}. With SIZE_MAX as the count, the sum must not be
    // allowed to wrap round and pass.
    struct Case {
        std::size_t dataStart, bufferStart, count;
        bool valid;
    };
    // A buffer of 8 floats written from a source of 5 floats.
    const Case cases[] = {
        {0, 0, 5, true},  {1, 3, 4, true},  {0, 8, 0, true},  {0, 4, 5, false},
        {3, 0, 3, false}, {6, 0, 0, false}, {0, 9, 0, false}, {0, 0, SIZE_MAX, false},
    };
    const std::vector<float> source{1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dataStart << " " << c.bufferStart << " " << c.count);
        ComputeBuffer buffer(8, sizeof(float));
        const auto version = buffer.contentVersion();
        LogCapture log;
        buffer.setData(source, c.dataStart, c.bufferStart, c.count);

        std::vector<float> expected(8, 0.0f);
        if (c.valid) {
            std::copy_n(source.begin() + static_cast<long>(c.dataStart), c.count,
                        expected.begin() + static_cast<long>(c.bufferStart));
        }
        EXPECT_EQ(buffer.getData<float>(), expected);
        // A valid call counts as a write even when it copies nothing: {0, 8, 0} also advances the
        // version by one.
        EXPECT_EQ(buffer.contentVersion(), version + (c.valid ? 1 : 0));
        EXPECT_EQ(log.entries().size(), c.valid ? 0u : 1u);

        // Reading the same ranges back into a 5-element target.
        std::vector<float> target(5, -1.0f);
        log.clear();
        // The target has 5 elements like the source, so a range is valid for reading exactly when
        // it was valid for writing.
        buffer.getData(target, c.dataStart, c.bufferStart, c.count);
        EXPECT_EQ(log.entries().size(), c.valid ? 0u : 1u);
        if (c.valid) {
            EXPECT_TRUE(std::equal(target.begin() + static_cast<long>(c.dataStart),
                                   target.begin() + static_cast<long>(c.dataStart + c.count),
                                   source.begin() + static_cast<long>(c.dataStart)));
        } else {
            // A refused read must not touch the target, so the -1 fill is still there.
            EXPECT_EQ(target, std::vector<float>(5, -1.0f));
        }
    }
}

TEST(ComputeBuffer, RangesCountElementsOfTheDataType) {
    // Five 32-bit words written into the one 20-byte record of an argument buffer, then the second word
    // alone.
    ComputeBuffer arguments(1, 20, ComputeBufferType::IndirectArguments);
    arguments.setData(std::array<std::uint32_t, 5>{30, 1, 0, 0, 0});
    // The start and count are in 32-bit words, the type of the data, not in 20-byte records. Start
    // 1 therefore means byte 4, although the buffer has only one element.
    arguments.setData(std::array<std::uint32_t, 1>{2}, 0, 1, 1);
    std::array<std::uint32_t, 5> words{};
    arguments.getData(words);
    EXPECT_EQ(words, (std::array<std::uint32_t, 5>{30, 2, 0, 0, 0}));
}

TEST(ComputeBuffer, ViewsCheckTheElementSize) {
    struct Case {
        std::size_t count, stride;
        ComputeBufferType type;
        std::size_t elementSize; // viewed as float (4) or glm::vec4 (16)
        bool fits;
    };
    // A structured buffer needs a stride that is a multiple of the view's element: 20 is not one
    // of 16, nor 6 of 4. With Raw only the total size counts: 2 x 88 = 176 bytes are 11 vec4
    // values, but 3 x 88 = 264 bytes would be 16.5.
    const Case cases[] = {
        {3, 16, ComputeBufferType::Structured, 16, true},
        {3, 16, ComputeBufferType::Structured, 4, true},
        {3, 20, ComputeBufferType::Structured, 16, false},
        {3, 6, ComputeBufferType::Structured, 4, false},
        {2, 88, ComputeBufferType::Vertex | ComputeBufferType::Raw, 16, true},
        {3, 88, ComputeBufferType::Vertex | ComputeBufferType::Raw, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.stride << " as " << c.elementSize);
        ComputeBuffer buffer(c.count, c.stride, c.type);
        LogCapture log;
        const std::size_t size =
            c.elementSize == 4 ? buffer.view<float>().size() : buffer.view<glm::vec4>().size();
        EXPECT_EQ(size, c.fits ? c.count * c.stride / c.elementSize : 0u);
        EXPECT_EQ(log.entries().size(), c.fits ? 0u : 1u);
    }
}

TEST(ComputeBuffer, ContentVersionAdvancesWithEveryWrite) {
    ComputeBuffer buffer(4, sizeof(std::uint32_t));
    // A view taken through the const handle is read-only and must not advance the version, unlike
    // the writable view further down.
    const ComputeBuffer& readOnly = buffer;
    auto version = buffer.contentVersion();

    (void)readOnly.view<std::uint32_t>();
    (void)buffer.getData<std::uint32_t>();
    EXPECT_EQ(buffer.contentVersion(), version);

    buffer.setData(std::vector<std::uint32_t>{1, 2});
    EXPECT_EQ(buffer.contentVersion(), ++version);
    // Taking the writable view and storing through it count together as one write.
    buffer.view<std::uint32_t>()[3] = 7;
    EXPECT_EQ(buffer.contentVersion(), ++version);

    ComputeBuffer append(4, 8, ComputeBufferType::Append);
    ComputeBuffer::copyCount(append, buffer, 0);
    EXPECT_EQ(buffer.contentVersion(), ++version);
}

TEST(ComputeBuffer, HandlesShareOneBufferAndReleaseFreesItForAll) {
    ComputeBuffer buffer(4, sizeof(int));
    ComputeBuffer handle = buffer;
    EXPECT_EQ(handle, buffer);
    EXPECT_EQ(handle.id(), buffer.id());
    // The temporary is made while the first buffer still exists, so the two ids must differ.
    EXPECT_NE(ComputeBuffer(4, sizeof(int)).id(), buffer.id());

    handle.setData(std::vector<int>{5, 6, 7, 8});
    EXPECT_EQ(buffer.getData<int>(), (std::vector<int>{5, 6, 7, 8}));

    handle.release();
    // Releasing twice is allowed and has no further effect.
    handle.release();
    EXPECT_FALSE(buffer.isValid());
    EXPECT_EQ(buffer.count(), 0u);

    LogCapture log;
    buffer.setData(std::vector<int>{1});
    // The failed getData is reported under the name of view, which is why the second message below
    // names that method.
    EXPECT_TRUE(buffer.getData<int>().empty());
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "ComputeBuffer.setData: the buffer is not valid (never made or released)."));
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "ComputeBuffer.view: the buffer is not valid (never made or released)."));
}

TEST(ComputeBuffer, AppendCounterIsCopiedIntoAnotherBuffer) {
    ComputeBuffer visible(10, 20, ComputeBufferType::Append);
    ComputeBuffer arguments(1, 20, ComputeBufferType::IndirectArguments);
    arguments.setData(std::array<std::uint32_t, 5>{99, 1, 0, 0, 0});

    visible.setCounterValue(7);
    EXPECT_EQ(visible.counterValue(), 7u);
    // The last argument is a byte offset: 0 is the first word and 16 the fifth, so the count 7
    // lands at both ends of the five words.
    ComputeBuffer::copyCount(visible, arguments, 0);
    ComputeBuffer::copyCount(visible, arguments, 16);
    EXPECT_EQ(arguments.getData<std::uint32_t>(), (std::vector<std::uint32_t>{7, 1, 0, 0, 7}));

    // Errors leave the destination as it was.
    ComputeBuffer plain(10, 20);
    LogCapture log;
    ComputeBuffer::copyCount(plain, arguments, 0);
    // A buffer made without Append has no counter to set, so this logs the same error as the copy
    // above and the counter still reads 0.
    plain.setCounterValue(3);
    EXPECT_EQ(log.count("ComputeBuffer: the buffer is not a valid append buffer."), 2);
    EXPECT_EQ(plain.counterValue(), 0u);
    // Offset 2 is not on a 4-byte boundary, and offset 20 is the end of the 20-byte buffer, with
    // no room for a word.
    for (std::size_t offset : {2u, 20u}) {
        log.clear();
        ComputeBuffer::copyCount(visible, arguments, offset);
        EXPECT_EQ(log.entries().size(), 1u);
    }
    EXPECT_EQ(arguments.getData<std::uint32_t>(), (std::vector<std::uint32_t>{7, 1, 0, 0, 7}));
}

TEST(ComputeBuffer, AppendViewStopsAtCapacity) {
    ComputeBuffer buffer(3, sizeof(int), ComputeBufferType::Append);
    // Appending goes on from the counter, so the first value goes into element 1 and element 0
    // keeps its zero.
    buffer.setCounterValue(1);
    auto view = buffer.appendView<int>();
    EXPECT_TRUE(view.append(10));
    EXPECT_TRUE(view.append(11));
    EXPECT_FALSE(view.append(12));
    // The refused append must not leave the counter at 4, since readers use it as the number of
    // stored elements.
    EXPECT_EQ(buffer.counterValue(), 3u);
    EXPECT_EQ(buffer.getData<int>(), (std::vector<int>{0, 10, 11}));
}

TEST(ComputeBuffer, AppendAllWritesABatchAndStopsAtCapacity) {
    ComputeBuffer buffer(5, sizeof(int), ComputeBufferType::Append);
    buffer.setCounterValue(1);
    auto view = buffer.appendView<int>();
    const int first[] = {10, 11};
    const int second[] = {12, 13, 14};
    EXPECT_EQ(view.appendAll(first), 2u);
    // The counter stands at 3 of 5, so 12 and 13 are stored, 14 is dropped and the return value
    // tells the caller how many went in.
    EXPECT_EQ(view.appendAll(second), 2u); // only two fit
    EXPECT_EQ(view.appendAll(first), 0u);
    EXPECT_EQ(buffer.counterValue(), 5u);
    EXPECT_EQ(buffer.getData<int>(), (std::vector<int>{0, 10, 11, 12, 13}));
}
