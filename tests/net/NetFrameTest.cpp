// Frame cutting and dispatch of NetData, its socket reads over a local
// socket pair, and the frame builders and readers.
#include <asio/io_context.hpp>
#include <asio/error.hpp>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "basic/Rc4KeyStream.h"
#include "net/NetData.h"
#include "net/NetFrame.h"

namespace tideshell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds an unciphered frame: four length bytes, a control byte, the name, a zero and the payload.
// Dispatching leaves out the length field, which is why the tests compare with the frame from its
// fifth byte on.
Bytes Frame(std::string_view name, std::string_view payload) {
    Bytes frame;
    const Bytes body(payload.begin(), payload.end());
    NetFrame::BuildProtocolFrame(frame, name, body, nullptr);
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes the length exactly as given, whatever follows it, so a test can state a length that does
// not fit the bytes behind it.
Bytes LengthOnly(std::int32_t length, Bytes rest = {}) {
    Bytes bytes(4 + rest.size());
    NetFrame::WriteInt32(bytes.data(), length);
    std::copy(rest.begin(), rest.end(), bytes.begin() + 4);
    return bytes;
}

// Bytes pass through three steps here: they are accepted into one buffer, whole frames are cut
// from it, and the cut frames are handed to a callback. The tests vary how the steps interleave.
class NetDataCutting : public ::testing::Test {
protected:
    // Feeds stream in chunks of chunkSize, cutting and dispatching after each;
    // records every dispatched frame (control byte first) and the chunk after
    // which it came out.
    void Feed(const Bytes& stream, std::size_t chunkSize) {
        for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
            const std::size_t count = std::min(chunkSize, stream.size() - at);
            data.acceptNetData(stream.data() + at, static_cast<int>(count));
            data.splitNetDataToProtocols();
            data.dispatchProtocols([&](std::span<std::uint8_t> buffer, int index, int length) {
                // The frame is copied because the span shows the receive buffer itself, whose room
                // is used again after the dispatch.
                frames.emplace_back(buffer.begin() + index, buffer.begin() + index + length);
                // The mark is the number of stream bytes fed so far, so two frames with equal
                // marks came out after the same chunk.
                dispatchedAt.push_back(at + count);
            });
        }
    }

    // Declared before data, which is constructed from it; members are destroyed in reverse, so the
    // context also outlives data.
    asio::io_context context;
    NetData data{context};
    std::vector<Bytes> frames;
    std::vector<std::size_t> dispatchedAt;
};

TEST_F(NetDataCutting, TwoFramesInOneReadComeOutTogetherInOrder) {
    const Bytes first = Frame("AAck", "1"), second = Frame("BAck", "22");
    Feed(Concat({first, second}), 4096);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Bytes(first.begin() + 4, first.end()));
    EXPECT_EQ(frames[1], Bytes(second.begin() + 4, second.end()));
    // The frames have 11 and 12 bytes, so both fit into the one chunk of 4096 and must carry the
    // same mark.
    EXPECT_EQ(dispatchedAt[0], dispatchedAt[1]);
}

TEST_F(NetDataCutting, SocketReadsLandBehindTheUncutBytesAndKeepTheStreamWhole) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    data.socketHandle = ends[0];  // closed with data
    // Reads until a read brings nothing, cutting and dispatching after each one so that the
    // buffer's room becomes free again. Zero bytes without a failure mean that nothing is waiting
    // just now. The flag only ever goes from false to true, so it tells whether at least one read
    // filled its room.
    const auto readAll = [&](bool& filledOnce) {
        std::error_code failure;
        for (;;) {
            const NetData::SocketRead read = data.receiveFromSocket(failure);
            EXPECT_FALSE(failure) << failure.message();
            if (read.bytes == 0 || failure) return;
            filledOnce |= read.filled;
            data.splitNetDataToProtocols();
            data.dispatchProtocols([&](std::span<std::uint8_t> buffer, int index, int length) {
                frames.emplace_back(buffer.begin() + index, buffer.begin() + index + length);
            });
        }
    };
    // Frames of many sizes, some beyond the buffer's usual size, sent in
    // pieces that end inside frames: a read's last frame waits uncut, and
    // the next read lands behind it, moved to the front or in a grown buffer.
    Bytes stream;
    std::vector<Bytes> expected;
    for (int n = 0; n < 60; ++n) {
        // The payload length is n * 7919 modulo twice the buffer's usual size, plus n: nothing for
        // n = 0, and otherwise scattered up to a little above twice that size. The letter changes
        // with n, so bytes taken from a neighbouring frame would show.
        const Bytes frame = Frame("N" + std::to_string(n) + "Ntf",
                                  std::string(static_cast<std::size_t>((n * 7919) % (2 * NetData::kReceiveBufferSize) + n),
                                              static_cast<char>('a' + n % 26)));
        expected.emplace_back(frame.begin() + 4, frame.end());
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    bool filled = false;
    for (std::size_t at = 0; at < stream.size();) {
        // One thread serves both ends of the pair, so each piece is read out before the next is
        // sent. A blocking send into a full socket would find no reader.
        const std::size_t piece = std::min<std::size_t>(7001, stream.size() - at);
        ASSERT_EQ(::send(ends[1], stream.data() + at, piece, 0), static_cast<ssize_t>(piece));
        at += piece;
        readAll(filled);
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(data.BufferedByteCount(), 0);
    // More than one read's room waiting: the read says it filled its room.
    const Bytes large = Frame("BigNtf", std::string(100000, 'b'));
    ASSERT_EQ(::send(ends[1], large.data(), large.size(), 0), static_cast<ssize_t>(large.size()));
    filled = false;
    readAll(filled);
    EXPECT_TRUE(filled);
    ASSERT_EQ(frames.size(), expected.size() + 1);
    EXPECT_EQ(frames.back(), Bytes(large.begin() + 4, large.end()));
    // The end of the stream is reported once; nothing is read after it.
    ::close(ends[1]);
    std::error_code failure;
    EXPECT_EQ(data.receiveFromSocket(failure).bytes, 0u);
    EXPECT_EQ(failure, asio::error::eof);
    failure.clear();
    EXPECT_EQ(data.receiveFromSocket(failure).bytes, 0u);
    EXPECT_FALSE(failure);
}

TEST_F(NetDataCutting, FrameSplitOverManyReadsComesOutWithItsLastByte) {
    const std::string payload(NetData::kReceiveBufferSize + 5000, 'p');  // beyond the buffer's usual size
    const Bytes frame = Frame("BigAck", payload);
    // One byte at a time: each cut before the last byte finds the frame incomplete and has to
    // leave it in the buffer. A mark equal to the frame's size shows that it came out neither
    // early nor late.
    Feed(frame, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(dispatchedAt[0], frame.size());
    EXPECT_EQ(frames[0], Bytes(frame.begin() + 4, frame.end()));
    EXPECT_EQ(data.BufferedByteCount(), 0);
}

TEST_F(NetDataCutting, TheBufferIsReusedFromItsFrontAcrossDispatches) {
    const Bytes frame = Frame("AAck", "x");
    // Each round brings 33 bytes, three frames of 11, which makes 165000 bytes in all. The
    // unchanged capacity shows that dispatched room is used again instead of the buffer growing
    // with the stream.
    for (int round = 0; round < 5000; ++round) Feed(Concat({frame, frame, frame}), 4096);
    EXPECT_EQ(frames.size(), 15000u);
    EXPECT_EQ(data.ReceiveBufferCapacity(), static_cast<std::size_t>(NetData::kReceiveBufferSize));
    EXPECT_EQ(data.WaitingFrameCount(), 0);
}

TEST_F(NetDataCutting, BoundedPassesKeepOrderAcrossLaterArrivals) {
    // Frames of 100 bytes whose payload names their number.
    const auto numbered = [](int first, int count) {
        Bytes stream;
        for (int n = first; n < first + count; ++n) {
            std::string payload = std::to_string(n);
            // The other 12 bytes are the length field (4), the control byte (1), the name "NumNtf"
            // (6) and its zero (1).
            payload.resize(100 - 12, '.');
            const Bytes frame = Frame("NumNtf", payload);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        return stream;
    };
    std::vector<int> order;
    // Cuts at most maxFrames frames and dispatches them. The result is true when the bound left
    // more to cut, so a caller knows to come back.
    const auto pass = [&](int maxFrames) {
        const bool more = data.splitNetDataToProtocols(maxFrames);
        data.dispatchProtocols([&](std::span<std::uint8_t> buffer, int index, int) {
            // The index points at the control byte; 1 + 6 + 1 bytes further on the payload starts.
            // Eight characters such as "17......" are enough, since stoi stops at the first dot.
            order.push_back(std::stoi(std::string(reinterpret_cast<const char*>(&buffer[static_cast<std::size_t>(index) + 8]), 8)));
        });
        return more;
    };
    const Bytes early = numbered(0, 30);
    data.acceptNetData(early.data(), static_cast<int>(early.size()));
    EXPECT_TRUE(pass(10));
    const Bytes late = numbered(30, 30);
    data.acceptNetData(late.data(), static_cast<int>(late.size()));
    // Of the 30 early frames 10 are gone, and 30 late ones have joined: 50 frames of 100 bytes.
    EXPECT_EQ(data.BufferedByteCount(), 5000);
    int passes = 0;
    while (pass(16)) ++passes;
    EXPECT_EQ(passes, 3);  // 16, 16, 16 bounded; the last 2 end it
    ASSERT_EQ(order.size(), 60u);
    for (int n = 0; n < 60; ++n) EXPECT_EQ(order[static_cast<std::size_t>(n)], n);
    EXPECT_EQ(data.BufferedByteCount(), 0);
    EXPECT_FALSE(pass(16));
}

TEST_F(NetDataCutting, APassCutsOnlyWhatHadArrivedByItsMark) {
    const Bytes first = Frame("AAck", "1"), second = Frame("BAck", "2"), third = Frame("CAck", "3");
    const Bytes early = Concat({first, Bytes(second.begin(), second.begin() + 3)});
    data.acceptNetData(early.data(), static_cast<int>(early.size()));
    // The mark is 14: the first frame's 11 bytes and 3 of the second, which do not even complete
    // its length field.
    const std::uint64_t mark = data.ArrivedByteCount();
    // The rest of the second frame and a third one come in after the mark.
    const Bytes late = Concat({Bytes(second.begin() + 3, second.end()), third});
    data.acceptNetData(late.data(), static_cast<int>(late.size()));
    // Only the first frame ends within the mark. The second is whole by now but ends beyond it, so
    // it stays in the buffer and counts as unseen. The result is false because the bound of 16 did
    // not cut the pass short.
    EXPECT_FALSE(data.splitNetDataToProtocols(16, mark));
    EXPECT_EQ(data.WaitingFrameCount(), 1);
    EXPECT_TRUE(data.HasUnseenBytes());
    data.dispatchProtocols([](std::span<std::uint8_t>, int, int) {});
    // With the mark moved up to all that has arrived, the two frames left behind are cut in one
    // pass and nothing remains unseen.
    EXPECT_FALSE(data.splitNetDataToProtocols(16, data.ArrivedByteCount()));
    EXPECT_EQ(data.WaitingFrameCount(), 2);
    EXPECT_FALSE(data.HasUnseenBytes());
    EXPECT_EQ(data.BufferedByteCount(), 0);
}

TEST_F(NetDataCutting, FramesDispatchedInPlaceSurviveAppendsThatMoveOrGrowTheBuffer) {
    // Inside the first frame's handler more bytes arrive, as the I/O thread
    // appends them while a long handler runs: enough to need the front of
    // the buffer, where the frames being dispatched lie, and then a larger
    // buffer. The frames of the pass stay whole where they lie; the new
    // bytes come out after them, in order.
    std::vector<Bytes> expected;
    Bytes early, late;
    for (int n = 0; n < 8; ++n) {
        const Bytes frame = Frame("E" + std::to_string(n) + "Ntf", std::string(7000, static_cast<char>('a' + n)));
        expected.emplace_back(frame.begin() + 4, frame.end());
        early.insert(early.end(), frame.begin(), frame.end());
    }
    for (int n = 0; n < 40; ++n) {
        const Bytes frame = Frame("L" + std::to_string(n) + "Ntf", std::string(3001 + n, static_cast<char>('A' + n % 26)));
        expected.emplace_back(frame.begin() + 4, frame.end());
        late.insert(late.end(), frame.begin(), frame.end());
    }
    data.acceptNetData(early.data(), static_cast<int>(early.size()));
    ASSERT_FALSE(data.splitNetDataToProtocols());
    bool appended = false;
    const auto record = [&](std::span<std::uint8_t> buffer, int index, int length) {
        // The appends happen once, before the handler copies its own frame. Over 120 KB come in
        // while the span still shows the first frame, so a frame overwritten or released by them
        // would fail the comparison.
        if (!appended) {
            appended = true;
            for (std::size_t at = 0; at < late.size(); at += 10000) {
                data.acceptNetData(late.data() + at, static_cast<int>(std::min<std::size_t>(10000, late.size() - at)));
            }
            EXPECT_GT(data.ReceiveBufferCapacity(), static_cast<std::size_t>(NetData::kReceiveBufferSize));
        }
        frames.emplace_back(buffer.begin() + index, buffer.begin() + index + length);
    };
    data.dispatchProtocols(record);
    // Only the eight frames cut beforehand come out of this dispatch, although the late ones are
    // already whole in the buffer.
    ASSERT_EQ(frames.size(), 8u);
    while (data.splitNetDataToProtocols(16)) data.dispatchProtocols(record);
    // The pass that returns false has still cut frames, which the loop does not dispatch. Of the
    // 40 late frames 16 and 16 go inside the loop and the last 8 here.
    data.dispatchProtocols(record);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(data.BufferedByteCount(), 0);
    // Once through, the grown buffer goes back to its usual size.
    EXPECT_EQ(data.ReceiveBufferCapacity(), static_cast<std::size_t>(NetData::kReceiveBufferSize));
}

TEST_F(NetDataCutting, FramesBehindAFailedHandlerGoFirstInTheNextDispatch) {
    const Bytes first = Frame("AAck", "1"), second = Frame("BAck", "2"), third = Frame("CAck", "3");
    const Bytes stream = Concat({first, second, third});
    data.acceptNetData(stream.data(), static_cast<int>(stream.size()));
    ASSERT_FALSE(data.splitNetDataToProtocols());
    const auto record = [&](std::span<std::uint8_t> buffer, int index, int length) {
        frames.emplace_back(buffer.begin() + index, buffer.begin() + index + length);
    };
    int calls = 0;
    EXPECT_THROW(data.dispatchProtocols([&](std::span<std::uint8_t> buffer, int index, int length) {
        record(buffer, index, length);
        if (++calls == 1) throw std::runtime_error("script error");
    }),
                 std::runtime_error);
    // The frame whose handler threw has been handed over and does not come again; the two behind
    // it are still waiting.
    EXPECT_EQ(data.WaitingFrameCount(), 2);
    // A later arrival waits behind them: the next pass cuts nothing until
    // they are through.
    const Bytes fourth = Frame("DAck", "4");
    data.acceptNetData(fourth.data(), static_cast<int>(fourth.size()));
    // True although nothing was cut: the fourth frame is still in the buffer, and the caller has
    // to come back after dispatching the frames that wait.
    EXPECT_TRUE(data.splitNetDataToProtocols());
    data.dispatchProtocols(record);
    EXPECT_FALSE(data.splitNetDataToProtocols());
    data.dispatchProtocols(record);
    ASSERT_EQ(frames.size(), 4u);
    // Byte 0 is the control byte and byte 1 the first letter of the name, so the four frames must
    // read A, B, C and D.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(frames[n][1], 'A' + n) << n;
}

TEST_F(NetDataCutting, ZeroLengthFailsWithHexDumpOfTheBufferedBytes) {
    const Bytes good = Frame("AAck", "1");
    data.acceptNetData(good.data(), static_cast<int>(good.size()));
    const Bytes bad = LengthOnly(0, {'T', 'I', 'D', 'E'});
    data.acceptNetData(bad.data(), static_cast<int>(bad.size()));
    try {
        data.splitNetDataToProtocols();
        FAIL() << "no failure";
    } catch (const NetProtocolError& e) {
        // The dump begins at the bad length field, not at the start of the buffer: 8 counts its
        // four zeros and the four bytes behind it, while the good frame before them is left out.
        EXPECT_STREQ(e.what(), "len==0 ms.Length=8 content=00 00 00 00 54 49 44 45 ");
    }
    // The frame before the bad length field is still delivered.
    EXPECT_EQ(data.WaitingFrameCount(), 1);
}

TEST_F(NetDataCutting, BuffersGoBackToTheirUsualSizeAfterAVeryLargeFrame) {
    const Bytes large = Frame("BigNtf", std::string(1 << 20, 'b'));
    const Bytes small = Frame("AAck", "1");
    // The large frame, and the start of the next one, which waits uncut.
    Feed(Concat({large, Bytes(small.begin(), small.begin() + 3)}), 64 * 1024);
    // The large frame has 1048588 bytes, so 16 full chunks leave its last 12 for a seventeenth,
    // which also carries the 3 bytes of the next frame.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), large.size() - 4);
    EXPECT_EQ(data.ReceiveBufferCapacity(), static_cast<std::size_t>(NetData::kReceiveBufferSize));
    // The waiting start survived the move into the smaller buffer.
    Feed(Bytes(small.begin() + 3, small.end()), 64);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], Bytes(small.begin() + 4, small.end()));
}

TEST_F(NetDataCutting, ZeroLengthDumpStopsAtOneHundredBytes) {
    const Bytes bad = LengthOnly(0, Bytes(300, 0xAB));
    data.acceptNetData(bad.data(), static_cast<int>(bad.size()));
    try {
        data.splitNetDataToProtocols();
        FAIL() << "no failure";
    } catch (const NetProtocolError& e) {
        const std::string text = e.what();
        const std::string prefix = "len==0 ms.Length=304 content=00 00 00 00 ";
        ASSERT_EQ(text.substr(0, prefix.size()), prefix);
        // Of the 304 bytes, 100 are printed: the four of the length field, already in the prefix,
        // and 96 more. Each takes three characters, two hex digits and a space.
        EXPECT_EQ(text.size(), prefix.size() + 96 * 3);
        EXPECT_EQ(text.substr(text.size() - 3), "AB ");
    }
}

TEST_F(NetDataCutting, ImpossibleLengthsFailWithoutWaitingOrReading) {
    // 4: the length field alone, with no room for the control byte.
    for (const std::int32_t length : {-1, -100000, 1, 2, 3, 4, NetFrame::kMaxFrameLength + 1}) {
        // Each length gets its own NetData, since the bytes that failed in one buffer would make
        // the next case fail for the wrong reason.
        NetData fresh(context);
        const Bytes bad = LengthOnly(length, {0});
        fresh.acceptNetData(bad.data(), static_cast<int>(bad.size()));
        // The length is judged as soon as its four bytes are there. One above the maximum
        // therefore fails at once instead of waiting for bytes that are not coming, and a negative
        // one is not used as a size.
        EXPECT_THROW(fresh.splitNetDataToProtocols(), NetProtocolError) << length;
        EXPECT_EQ(fresh.WaitingFrameCount(), 0) << length;
    }
}

TEST(NetFrame, ProtocolFrameBytesPlainAndCiphered) {
    const Bytes payload = {1, 2, 3};
    Bytes plain;
    NetFrame::BuildProtocolFrame(plain, "LoginReq", payload, nullptr);
    // The length field counts itself: 4 + 1 + 8 + 1 + 3 = 17, lowest byte first. The control byte
    // is 0 for a plain frame and 1 for a ciphered one.
    const Bytes expected = {17, 0, 0, 0, 0x00, 'L', 'o', 'g', 'i', 'n', 'R', 'e', 'q', 0, 1, 2, 3};
    EXPECT_EQ(plain, expected);

    const Bytes key = {'k', 'e', 'y'};
    Bytes ciphered;
    NetFrame::BuildProtocolFrame(ciphered, "LoginReq", payload, &key);
    // Ciphering keeps the size. The length field and control byte stay readable, so a frame can be
    // cut without the key, while name, zero and payload are ciphered together.
    ASSERT_EQ(ciphered.size(), plain.size());
    EXPECT_EQ(ciphered[4], 0x01);
    EXPECT_NE(Bytes(ciphered.begin() + 5, ciphered.end()), Bytes(plain.begin() + 5, plain.end()));
    const Bytes cipheredFrame = ciphered;  // reading deciphers in place
    const auto message =
        NetFrame::ReadProtocolMessage(std::span<std::uint8_t>(ciphered).subspan(5), 1, &key);
    EXPECT_EQ(message.name, "LoginReq");
    EXPECT_EQ(Bytes(message.payload.begin(), message.payload.end()), payload);

    // Frames appended behind what the buffer holds, with the key stream
    // generated once: each the same bytes as keying per frame.
    const Rc4KeyStream keyed(key);
    // The byte in front shows that appending leaves what the buffer already holds untouched.
    Bytes appended = {0xAA};
    NetFrame::AppendProtocolFrame(appended, "LoginReq", payload, nullptr);
    NetFrame::AppendProtocolFrame(appended, "LoginReq", payload, &keyed);
    NetFrame::AppendProtocolFrame(appended, "LoginReq", payload, &keyed);
    Bytes expectedAppended = {0xAA};
    for (const Bytes* frame : std::initializer_list<const Bytes*>{&plain, &cipheredFrame, &cipheredFrame}) {
        expectedAppended.insert(expectedAppended.end(), frame->begin(), frame->end());
    }
    EXPECT_EQ(appended, expectedAppended);
    for (int frame = 0; frame < 2; ++frame) {
        // Each round deciphers a fresh copy, because reading changes the bytes it is given. The
        // second round shows that the first did not move the shared key stream on.
        Bytes body(cipheredFrame.begin() + 5, cipheredFrame.end());
        const auto read = NetFrame::ReadProtocolMessage(body, 1, keyed);
        EXPECT_EQ(read.name, "LoginReq") << frame;
        EXPECT_EQ(Bytes(read.payload.begin(), read.payload.end()), payload) << frame;
    }
}

TEST(NetFrame, UnreadableProtocolMessages) {
    const Bytes key = {'k'};
    struct Case {
        Bytes body;
        int flag;
        const Bytes* key;
        std::string textStart;
    };
    // An unknown flag is refused with or without a key, as 63 shows. Flag 1 needs a key, and a
    // null one is an error rather than a reason to read the bytes as plain. A body without a zero,
    // the empty one included, has no complete name.
    const std::vector<Case> cases = {
        {{'A', 0}, 2, nullptr, "不支持的协议加密方式：2"},
        {{'A', 0}, 63, &key, "不支持的协议加密方式：63"},
        {{'A', 0}, 1, nullptr, "ciphered protocol message received while no session key is set"},
        {{'A', 'B'}, 0, nullptr, "解析协议名称出错：\n"},
        {{}, 0, nullptr, "解析协议名称出错：\n"},
    };
    for (const auto& c : cases) {
        Bytes body = c.body;
        try {
            NetFrame::ReadProtocolMessage(body, c.flag, c.key);
            ADD_FAILURE() << c.textStart;
        } catch (const NetProtocolError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.textStart.size()), c.textStart);
        }
    }
    // The zero as the last byte is enough: the message is valid and its payload is empty.
    Bytes nameOnly = {'N', 't', 'f', 0};
    const auto message = NetFrame::ReadProtocolMessage(nameOnly, 0, nullptr);
    EXPECT_EQ(message.name, "Ntf");
    EXPECT_TRUE(message.payload.empty());
}

// The name is found by the first zero byte at every position around the
// eight-byte steps of the scan, with bytes of every high and low kind in it,
// and a name running to the end of the body is refused at every length.
TEST(NetFrame, NameEndsAtTheFirstZeroByteWhereverItLies) {
    const Bytes alphabet = {'A', 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 'z'};
    // Lengths 0 to 25 put the zero at every offset within three steps of eight bytes and just
    // beyond. At length 0 the zero comes first, and the reader accepts the empty name.
    for (std::size_t length = 0; length <= 25; ++length) {
        Bytes name(length);
        for (std::size_t n = 0; n < length; ++n) name[n] = alphabet[n % alphabet.size()];
        Bytes body = name;
        // The second zero belongs to the payload and must come back with it; only the first one
        // ends the name.
        body.insert(body.end(), {0, 'p', 0, 'q'});
        const auto message = NetFrame::ReadProtocolMessage(body, 0, nullptr);
        EXPECT_EQ(message.name.size(), length);
        EXPECT_EQ(Bytes(message.payload.begin(), message.payload.end()), Bytes({'p', 0, 'q'})) << length;

        Bytes unterminated = name;
        EXPECT_THROW(NetFrame::ReadProtocolMessage(unterminated, 0, nullptr), NetProtocolError) << length;
    }
}

TEST(NetFrame, ReconnectRequestAndAnswers) {
    Bytes request;
    NetFrame::BuildReconnectRequest(request, "ab-c", 7, -2);
    // The length is 4 + 1 + 4 + 4 + 4 = 17. The session id has neither a terminator nor a length
    // of its own: it is what remains between the control byte and the last eight bytes, which hold
    // the two ids. -2 is written as FE FF FF FF.
    const Bytes expected = {17, 0, 0, 0, 0x80, 'a', 'b', '-', 'c', 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(request, expected);
    const auto parsed = NetFrame::ReadReconnectRequest(std::span<const std::uint8_t>(request).subspan(4));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sessionId, "ab-c");
    EXPECT_EQ(parsed->receiveId, 7);
    EXPECT_EQ(parsed->reconnectId, -2);

    struct Case {
        Bytes frame;  // without the length field
        int errcode;
        int remoteRecvId;
        bool lengthValid;
    };
    // An answer has two bytes, or six with the received id: 2A 00 00 00 is 42. The error code is
    // signed, so FF reads as -1. Five bytes are an invalid length; the code 3 is still read, but
    // the incomplete id stays 0.
    const std::vector<Case> cases = {
        {{0x80, 0}, 0, 0, true},
        {{0x80, 0xFF}, -1, 0, true},
        {{0x80, 0, 0x2A, 0, 0, 0}, 0, 42, true},
        {{0x80, 3, 1, 0, 0}, 3, 0, false},
        {{0x80}, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto answer = NetFrame::ReadReconnectAnswer(c.frame);
        EXPECT_EQ(answer.errcode, c.errcode);
        EXPECT_EQ(answer.remoteRecvId, c.remoteRecvId);
        EXPECT_EQ(answer.lengthValid, c.lengthValid);
    }
    Bytes answer;
    NetFrame::BuildReconnectAnswer(answer, 0, 42);
    EXPECT_EQ(answer, (Bytes{10, 0, 0, 0, 0x80, 0, 42, 0, 0, 0}));
    // Building replaces what the buffer held, unlike appending: the same vector shrinks from 10
    // bytes to 6. Without a received id its four bytes are left out, not written as zero.
    NetFrame::BuildReconnectAnswer(answer, 5, std::nullopt);
    EXPECT_EQ(answer, (Bytes{6, 0, 0, 0, 0x80, 5}));
}

}  // namespace
}  // namespace tideshell
