// The buffers save_session makes the file's text in: kept from one save to
// the next, never shared by two saves at once, and let go when too large.

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/kept_session_text.hpp"
#include "app/session_arg_text.hpp"

namespace {

using mf::KeptSessionTextBuffer;

// save_session's arguments whose marks say which save (and which turn) sent them.
std::string save_args(int save, int turn) {
    std::string photos;
    for (int i = 0; i < 50; ++i) {
        if (i > 0) photos += ',';
        photos += "\"IMG_" + std::to_string(49 - i) + ".jpg\":{\"comment\":\"save " + std::to_string(save) + " turn " +
                  std::to_string(turn) + "\",\"level\":\"coeur\"}";
    }
    return R"({"folder":"/s","session":{"version":)" + std::to_string(save) + R"(,"photos":{)" + photos + "}}}";
}

TEST(KeptSessionTextBuffer, TwoSavesAtOnceWriteIntoBuffersOfTheirOwn) {
    const std::string first_args = save_args(1, 0);
    const std::string second_args = save_args(2, 0);
    mf::SessionTextBuffers* kept = nullptr;
    {
        KeptSessionTextBuffer first;
        KeptSessionTextBuffer second;  // while the first still writes
        kept = &*first;
        EXPECT_NE(&*second, kept);
        ASSERT_TRUE(mf::session_file_text_from_args_text(first_args, *first));
        ASSERT_TRUE(mf::session_file_text_from_args_text(second_args, *second));
        EXPECT_EQ(first->text, mf::session_file_text_from_args_text(first_args));
        EXPECT_EQ(second->text, mf::session_file_text_from_args_text(second_args));
    }
    // Once both are done, the next save gets the kept buffers again.
    KeptSessionTextBuffer next;
    EXPECT_EQ(&*next, kept);
}

TEST(KeptSessionTextBuffer, SavesOnManyThreadsEachGetTheirOwnText) {
    std::vector<std::string> faults(4);
    std::latch start(4);
    {
        std::vector<std::jthread> savers;
        for (int save = 0; save < 4; ++save) {
            savers.emplace_back([save, &start, &fault = faults[static_cast<std::size_t>(save)]] {
                start.arrive_and_wait();
                for (int turn = 0; turn < 200 && fault.empty(); ++turn) {
                    const std::string args = save_args(save, turn);
                    KeptSessionTextBuffer buffer;
                    if (!mf::session_file_text_from_args_text(args, *buffer))
                        fault = "not read";
                    else if (buffer->text != mf::session_file_text_from_args_text(args))
                        fault = "turn " + std::to_string(turn) + " wrote another save's text";
                }
            });
        }
    }
    for (const std::string& fault : faults) EXPECT_EQ(fault, "");
}

TEST(KeptSessionTextBuffer, BuffersLargerThanTheKeptSizeAreLetGo) {
    constexpr std::size_t keep = KeptSessionTextBuffer::kKeepBytes;
    const std::size_t places_kept = keep / sizeof(mf::session_text::MarkPlace);
    {
        KeptSessionTextBuffer buffer;
        buffer->text.reserve(keep + 1);
        buffer->spare.reserve(keep);
        buffer->places.reserve(places_kept + 1);
    }
    {
        KeptSessionTextBuffer buffer;
        EXPECT_LT(buffer->text.capacity(), keep);
        EXPECT_GE(buffer->spare.capacity(), keep);  // at the kept size: kept
        EXPECT_EQ(buffer->places.capacity(), 0u);
        buffer->places.reserve(places_kept);
    }
    KeptSessionTextBuffer buffer;
    EXPECT_GE(buffer->places.capacity(), places_kept);
    // Leaves nothing large kept for the rest of the run.
    std::string().swap(buffer->spare);
    decltype(buffer->places)().swap(buffer->places);
}

}  // namespace
