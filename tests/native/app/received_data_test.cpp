#include "velorin/app/received_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

TEST(ReceivedText, CutsAtTheFirstZeroAndAppendsCrLfAsSet) {
    struct Case {
        std::string block;  // the receive buffer as Read left it
        bool addCR;
        bool addLF;
        std::string text;
    };
    const Case cases[] = {
        {"12345", true, false, "12345\r"},
        {"AB", true, true, "AB\r\n"},
        {"AB", false, true, "AB\n"},
        {"AB", false, false, "AB"},
        {std::string("AB\0CD", 5), false, false, "AB"},
        {std::string("AB\0CD", 5), true, true, "AB\r\n"},
        {std::string("\0\0\0", 3), true, false, "\r"},        // a read that delivered nothing
        {std::string("12\0\0", 4), false, false, "12"},       // fewer bytes than announced
        {"", true, true, "\r\n"},
        {"\x82", true, false, "\x82\r"},                      // half a double-byte character
        {"+abc{TAB 2}", false, false, "+abc{TAB 2}"},         // notation is passed on as it came
    };
    for (const Case& c : cases) {
        // An exact-size copy: the text must never take a byte beyond the block.
        std::vector<char> block(c.block.begin(), c.block.end());
        EXPECT_EQ(ReceivedText(block, c.addCR, c.addLF), c.text) << c.block;
    }
}

TEST(ReceiveBoxWithBlock, AddsEachBlockAndOneLineFeed) {
    std::string box;
    box = ReceiveBoxWithBlock(box, "AB\r\n");
    EXPECT_EQ(box, "AB\r\n\n");
    box.clear();
    box = ReceiveBoxWithBlock(box, "AB");
    box = ReceiveBoxWithBlock(box, "CD");
    EXPECT_EQ(box, "AB\nCD\n");
}

}  // namespace
}  // namespace velorin
