#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

// Sends bytes from the keyboard, lets a delay take them all, and the program read the table.
void send(TestMachine& t, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
        t.machine.keyboard.receive(byte);
    t.run([] {
        platform::delay_units(1);
        for (int entry = 0; entry < 128; ++entry)
            platform::key_table_read(entry);
    });
}

TEST(KeyTable, MakeCodesSetAndBreakCodesClearTheirEntry) {
    TestMachine t;
    t.run([] { setkeyhandler(); });
    send(t, {0x1C, 0x39});
    EXPECT_EQ(game.keybuffer[28], 1);
    EXPECT_EQ(game.keybuffer[57], 1);
    send(t, {0x9C});
    EXPECT_EQ(game.keybuffer[28], 0);
    EXPECT_EQ(game.keybuffer[57], 1);
    // A release with no press seen before clears its entry and nothing else.
    send(t, {0xCB});
    EXPECT_EQ(game.keybuffer[75], 0);
    EXPECT_EQ(game.keybuffer[57], 1);
    // One end of interrupt for every byte.
    EXPECT_EQ(t.machine.keyboard.interrupts_acknowledged(), 4u);
}

TEST(KeyTable, PrefixesAndRepliesClearOnlyEntriesNobodyReads) {
    const std::pair<std::uint8_t, int> cases[] = {{0xE0, 96}, {0xE1, 97}, {0xFA, 122}, {0xFE, 126}};
    for (const auto& [prefix, cleared] : cases) {
        TestMachine t;
        t.run([] { setkeyhandler(); });
        game.keybuffer.fill(1);
        send(t, {prefix});
        for (int entry = 0; entry < 128; ++entry)
            EXPECT_EQ(game.keybuffer[entry], entry == cleared ? 0 : 1)
                << "prefix 0x" << std::hex << int(prefix) << ", entry " << std::dec << entry;
    }
}

TEST(KeyTable, GreyKeysCountAsTheirBaseKeys) {
    const std::pair<std::uint8_t, int> cases[] = {{0x1C, scan::enter}, {0x1D, scan::ctrl},
                                                  {0x48, scan::up},    {0x4B, scan::left},
                                                  {0x4D, scan::right}, {0x50, scan::down}};
    for (const auto& [code, entry] : cases) {
        TestMachine t;
        t.run([] { setkeyhandler(); });
        send(t, {0xE0, code});
        EXPECT_EQ(game.keybuffer[entry], 1) << "grey key 0x" << std::hex << int(code);
        send(t, {0xE0, static_cast<std::uint8_t>(code | 0x80)});
        EXPECT_EQ(game.keybuffer[entry], 0) << "grey key 0x" << std::hex << int(code);
    }
}

TEST(KeyTable, InstallingTwiceClearsTheTableAndReturnsZero) {
    TestMachine t;
    t.run([] {
        EXPECT_EQ(resetkeyhandler(), 0);
        EXPECT_EQ(setkeyhandler(), 1);
        EXPECT_EQ(game.installed, 1);
        game.keybuffer[28] = 1;
        EXPECT_EQ(setkeyhandler(), 0);
        EXPECT_EQ(game.keybuffer[28], 0);
        EXPECT_EQ(resetkeyhandler(), 1);
        EXPECT_EQ(resetkeyhandler(), 0);
        EXPECT_EQ(game.installed, 0);
    });
}

TEST(KeyTable, WithoutTheHandlerKeysGoToTheSystemsService) {
    TestMachine t;
    t.run([] {
        setkeyhandler();
        resetkeyhandler();
    });
    // Shift, Ctrl (the right one too) and Caps Lock alone give no key; Y does.
    for (const std::uint8_t byte :
         Bytes{0x2A, 0xAA, 0xE0, 0x1D, 0xE0, 0x9D, 0x3A, 0xBA, 0x15, 0x95})
        t.machine.keyboard.receive(byte);
    int key = 0;
    t.run([&] { key = platform::getkey(); });
    EXPECT_EQ(key, 0x15);
    EXPECT_EQ(game.keybuffer[0x15], 0) << "the game's table saw a key it had given back";
}

TEST(KeyTable, BytesThatCameTogetherReachTheTableSixteenReadsApart) {
    TestMachine t(setup_with_keys("0.5 down ENTER\n0.5 up ENTER\n1.0 down ENTER\n", 5));
    double seen_at = -1;
    t.run([&] {
        setkeyhandler();
        while (!key_down(scan::enter)) {
        }
        seen_at = static_cast<double>(t.machine.now()) / 1e9;
    });
    EXPECT_NEAR(seen_at, 0.5, 1e-4) << "a short tap never reached the key table";

    constexpr std::size_t apart = platform::Machine::reads_between_bytes;
    struct Case {
        const char* what;
        Bytes bytes;
        int entry;
        std::vector<std::uint8_t> after_each_byte;  // the entry's value
    };
    const Case cases[] = {
        {"a tap", {0x1C, 0x9C}, 28, {1, 0}},
        {"a grey tap", {0xE0, 0x4B, 0xE0, 0xCB}, 75, {0, 1, 1, 0}},
        {"two taps", {0x39, 0xB9, 0x39, 0xB9}, 57, {1, 0, 1, 0}},
        {"a release, then a new press", {0xAC, 0x2C}, 44, {0, 1}},
    };
    for (const Case& c : cases) {
        TestMachine m;
        m.run([] { setkeyhandler(); });
        for (const std::uint8_t byte : c.bytes)
            m.machine.keyboard.receive(byte);
        const std::size_t polls = (c.bytes.size() - 1) * apart + 1;
        for (std::size_t poll = 0; poll < polls; ++poll) {
            m.run([entry = c.entry] { key_down(entry); });
            EXPECT_EQ(game.keybuffer[static_cast<std::size_t>(c.entry)],
                      c.after_each_byte[poll / apart])
                << c.what << ", after poll " << poll + 1;
        }
        EXPECT_FALSE(m.machine.keyboard.has_pending()) << c.what;
    }

    // So a screen that spins reading several keys reads each between a press and its release,
    // whichever it reads first (a tap of SPACE in the menu, which reads UP, DOWN and SPACE).
    for (int first = 0; first < 3; ++first) {
        TestMachine m;
        m.run([] { setkeyhandler(); });
        bool seen = false;
        m.run([&] {
            for (int read = 0; read < first; ++read)
                key_down(scan::up);
            for (const std::uint8_t byte : Bytes{0x39, 0xB9})
                m.machine.keyboard.receive(byte);
            for (int round = 0; round < 20; ++round)
                seen =
                    key_down(scan::up) + key_down(scan::down) + key_down(scan::space) > 0 || seen;
        });
        EXPECT_TRUE(seen) << "a tap came " << first << " reads into the loop";
    }
}

TEST(KeyTable, NothingIsHeldBackForTheProgramToRead) {
    // A tap whose press and release arrive together while the program reads another key: the
    // release follows the press as the keyboard sends it, read or not. (A key later in the
    // script keeps the machine from stopping the program as one that waits for ever.)
    TestMachine t(setup_with_keys("9 tap Z\n", 10));
    t.run([] { setkeyhandler(); });
    for (const std::uint8_t byte : Bytes{0x1C, 0x9C, 0x39})
        t.machine.keyboard.receive(byte);
    bool enter_seen = true;
    t.run([&] {
        for (std::uint64_t read = 0; read < 3 * platform::Machine::reads_between_bytes; ++read)
            key_down(scan::left);
        enter_seen = key_down(scan::enter);
    });
    EXPECT_FALSE(enter_seen) << "a release waited for its press to be read";
    EXPECT_EQ(game.keybuffer[57], 1) << "the byte after the release was held back";
    EXPECT_FALSE(t.machine.keyboard.has_pending());
}

TEST(KeyTable, APollPointTakesOneByteAndADelayEveryByteThatCame) {
    TestMachine t;
    t.run([] { setkeyhandler(); });
    // Y, then Up (E0 48), then N, at one moment: one interrupt a byte, in their order, as the
    // keyboard sends them.
    for (const std::uint8_t byte : Bytes{0x15, 0xE0, 0x48, 0x31})
        t.machine.keyboard.receive(byte);
    const std::array<std::size_t, 3> entries{scan::y, scan::up, scan::n};
    constexpr std::size_t apart = platform::Machine::reads_between_bytes;
    const std::vector<std::pair<std::size_t, std::array<int, 3>>> after_polls = {
        {1, {1, 0, 0}},
        {apart, {1, 0, 0}},
        {apart + 1, {1, 0, 0}},  // the prefix
        {2 * apart + 1, {1, 1, 0}},
        {3 * apart, {1, 1, 0}},
        {3 * apart + 1, {1, 1, 1}}};
    std::size_t polled = 0;
    for (const auto& [polls, expected] : after_polls) {
        t.run([&, polls = polls] {
            for (; polled < polls; ++polled)
                platform::poll();
            for (const std::size_t entry : entries)
                platform::key_table_read(static_cast<int>(entry));
        });
        for (std::size_t k = 0; k < entries.size(); ++k)
            EXPECT_EQ(game.keybuffer[entries[k]], expected[k])
                << "entry " << entries[k] << " after poll " << polls;
    }
    EXPECT_EQ(t.machine.keyboard.interrupts_acknowledged(), 4u) << "one interrupt a byte";

    // A delay takes every byte that came during it: a press and its release both taken there
    // leave their entry as it was, whether the program ever read it or not.
    for (const std::uint8_t byte : Bytes{0x95, 0xE0, 0xC8, 0x2C, 0xAC, 0x39})
        t.machine.keyboard.receive(byte);
    t.run([] { platform::delay_units(1); });
    EXPECT_EQ(game.keybuffer[scan::y], 0);
    EXPECT_EQ(game.keybuffer[scan::up], 0);
    EXPECT_EQ(game.keybuffer[0x2C], 0) << "a tap inside a delay was seen";
    EXPECT_EQ(game.keybuffer[scan::space], 1);
    EXPECT_FALSE(t.machine.keyboard.has_pending());
}

}  // namespace
