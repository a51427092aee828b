// The emulator's end of the host link against a fake host that answers in
// the sender's thread, with a capturing run_game in place of the machine core.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "core/driver.h"
#include "host/mainppc.h"
#include "host/osdepend.h"
#include "platform/ppcrt.h"
#include "platform/tests/zipfixture.h"

// ---- the machine core as this test sees it

namespace {
MachineDriver machine{};
// All systems share one empty machine record, and the name doubles as the description.
SystemDriver make(const char* name) {
    SystemDriver d{};
    d.name = name;
    d.description = name;
    d.drv = &machine;
    return d;
}
// The position in this array is the system number a run request carries: 3 is "trs80", 5 is
// "cgenie", and 6 is the first number past the end.
SystemDriver sys[6] = {make("nes"), make("coleco"), make("genesis"), make("trs80"), make("trs80_m3"), make("cgenie")};

// Holds a copy of the options, so the tests can look at them after StartGame has returned.
struct Captured {
    int game;
    RunOptions options;
};
std::vector<Captured> runs;
} // namespace

// The null entry marks the end, and with it the highest valid system number. The driver list
// request sends the address of this array, which the tests compare.
const SystemDriver* const drivers[] = {&sys[0], &sys[1], &sys[2], &sys[3], &sys[4], &sys[5], nullptr};
int frameskip = 0;
int updatescreen() { return 1; } // no CPU loop runs here

// Records the call and reports success at once, so the request is finished as if the machine had
// run.
int run_game(int game, RunOptions* options) {
    runs.push_back({game, *options});
    return 0;
}

namespace {

// What reached the fake host: one entry per request, and one for each
// answer the emulator replied to.
constexpr uint32_t ANSWER_REPLIED = 0xFFFF;
struct Event {
    uint32_t id;
    intptr_t data;
    uint32_t length;
    bool operator==(const Event&) const = default;
};
// Lets the test library print the events in a readable form when a comparison of two lists fails.
std::ostream& operator<<(std::ostream& o, const Event& e) {
    return o << "{" << e.id << ", " << e.data << ", " << e.length << "}";
}

// Plays the host in the emulator's own thread. Requests to host_port run arrive() directly, and a
// wait on task_port with nothing queued runs idle(), which supplies the next run request. The
// members are initialised in the order they are declared, so the ports must stay above the
// messages and the start-up record that use them.
struct FakeHost {
    PPCMsgPort* host_port = ppc_make_port();
    PPCMsgPort* task_port = ppc_make_port();
    PPCMessage* answer = PPCCreateMessage(host_port, 0);
    PPCMessage* message = PPCCreateMessage(host_port, 0);
    // The two words after the port are the values the task checks before it does anything; tests
    // change one of them to make the start-up fail.
    HostStartupInfo startup{host_port, 1, 0};
    std::vector<Event> events;
    std::vector<OpenFileRequest> opens;
    std::deque<const RunRequest*> requests; // NULL is the end request
    std::vector<HostFile*> answers;         // answers to MSG_OPEN_FILE, in turn; none left: NULL
    // True from the sending of an answer until the emulator replies to it. There is one answer
    // message for all requests, so it must be back before it can be sent again.
    bool answer_out = false;

    FakeHost() {
        ppc_set_direct_handler(host_port, &FakeHost::arrive, this);
        ppc_set_idle_hook(task_port, &FakeHost::idle, this);
        // Hands the task its start-up record and port, which kivo_task_main needs; the tests that
        // use attach() fill the link globals themselves.
        ppc_set_task_attrs(&startup, task_port);
    }
    ~FakeHost() {
        // The task attributes point into this object, so they are withdrawn before its messages
        // and ports go.
        ppc_set_task_attrs(nullptr, nullptr);
        PPCDeleteMessage(answer);
        PPCDeleteMessage(message);
        ppc_free_port(host_port);
        ppc_free_port(task_port);
    }

    // Puts the link state in place as the task's start would, for tests
    // that call the request functions directly.
    void attach() {
        PPCPort = task_port;
        M68kPort = host_port;
        Msg = PPCCreateMessage(task_port, 40);
        // 40 bytes is the length an open-file request is sent with, and this block is the data it
        // points to.
        MsgData = PPCAllocVec(40, 0);
    }
    // Must run before the FakeHost is destroyed, since the message belongs to its task port.
    void detach() {
        PPCDeleteMessage(Msg);
        PPCFreeVec(MsgData);
        Msg = nullptr;
        MsgData = nullptr;
    }

    // Leaves out the entries for answers replied to, so a test can compare just the requests in
    // their order.
    std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const Event& e : events)
            if (e.id != ANSWER_REPLIED)
                out.push_back(e.id);
        return out;
    }

    static void idle(void* ctx) {
        auto* h = static_cast<FakeHost*>(ctx);
        // With no request left nothing is sent, and the emulator's wait ends in failure.
        if (h->requests.empty())
            return;
        const RunRequest* r = h->requests.front();
        h->requests.pop_front();
        // The end request is a message with data 0 and length 0; a real request carries the
        // address and size of the record.
        PPCSendMessage(h->task_port, h->message, reinterpret_cast<intptr_t>(r), r ? sizeof *r : 0, 0);
    }

    static void arrive(PPCMessage* msg, void* ctx) {
        auto* h = static_cast<FakeHost*>(ctx);
        // Both messages of this host return to this port. Only the return of the answer is
        // recorded; the return of a run request says nothing the tests check.
        if (PPCGetMessageAttr(msg, PPCMSGTAG_REPLIED)) {
            if (msg == h->answer) {
                EXPECT_TRUE(h->answer_out);
                h->answer_out = false;
                h->events.push_back({ANSWER_REPLIED, 0, 0});
            }
            return;
        }
        // Checks the order the link relies on: the emulator has to take an answer and reply to it
        // before it sends its next request.
        EXPECT_FALSE(h->answer_out) << "a request came before the last answer was replied to";
        Event e{static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_ID)), PPCGetMessageAttr(msg, PPCMSGTAG_DATA),
                static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_LENGTH))};
        h->events.push_back(e);
        // The record is copied because the emulator builds each open request in the same MsgData
        // block, so a kept pointer would show only the latest one.
        if (e.id == MSG_OPEN_FILE)
            h->opens.push_back(*reinterpret_cast<const OpenFileRequest*>(e.data));
        // The request goes back to its sender first; the answer follows as a separate message with
        // the same id.
        PPCReplyMessage(msg);
        intptr_t word = 0;
        switch (e.id) {
        case MSG_OPEN_FILE:
            // The prepared records are used up in turn. Once they are gone the word stays 0, which
            // the emulator reads as a file that could not be opened.
            if (!h->answers.empty()) {
                word = reinterpret_cast<intptr_t>(h->answers.front());
                h->answers.erase(h->answers.begin());
            }
            break;
        case MSG_PIXEL_FRAME:
            // An arbitrary clock value that the frame test expects to get back from uclock().
            word = 1234;
            break;
        case MSG_VIDEO_OPEN:
        case MSG_VECTOR_FRAME:
        case MSG_READ_SOUND:
            break;
        default:
            // The driver list, run done, close and input update requests end here. The emulator
            // does not wait for an answer to them, so sending one would leave a stray message on
            // its port.
            return;
        }
        // Set before the send, so the flag is already right whenever the reply arrives.
        h->answer_out = true;
        PPCSendMessage(h->task_port, h->answer, word, 0, e.id);
    }
};

// The image is passed as a bare pointer inside an option word, so the string must outlive the
// request.
RunRequest run_request(int system, const char* image) {
    RunRequest r{};
    r.options[OPT_SYSTEM] = system;
    r.options[OPT_IMAGE] = reinterpret_cast<intptr_t>(image);
    return r;
}

// ---- the task's main loop

struct Script {
    // One row gives the requests the host feeds in, the events it should receive and the number of
    // runs that should start.
    const char* name;
    bool good_startup;
    std::vector<const RunRequest*> requests;
    std::vector<Event> sent; // what the host is sent, in order
    size_t runs;
};

TEST(HostLink, MainLoopSendsWhatEachHostScriptExpects) {
    const Event list{MSG_DRIVER_LIST, reinterpret_cast<intptr_t>(drivers), 0}, done{MSG_RUN_DONE, 0, 0};
    // These are static so that the pointers kept in the requests and in the script table stay
    // valid. 32 characters is one more than an image name may have.
    static const std::string long_name(32, 'n');
    static const RunRequest a = run_request(1, "a.rom"), b = run_request(5, "b.cas"),
                            bad_index = run_request(6, "a.rom"), too_long = run_request(0, long_name.c_str());
    // The driver list is sent once, before the first request is taken. After that each request
    // that is not the end request gives one "run done", even if its run could not start: a bad
    // index followed by a good request sends two but starts one run.
    const Script scripts[] = {
        {"normal run", true, {&a, nullptr}, {list, done}, 1},
        {"NULL first", true, {nullptr}, {list}, 0},
        {"bad start-up words", false, {&a, nullptr}, {}, 0},
        {"two runs", true, {&a, &b, nullptr}, {list, done, done}, 2},
        {"bad index, then a run", true, {&bad_index, &a, nullptr}, {list, done, done}, 1},
        {"image name too long", true, {&too_long, nullptr}, {list, done}, 0},
        // With nothing more to send the fake host's wait fails instead of hanging.
        {"host falls silent", true, {&a}, {list, done}, 1},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        FakeHost host;
        // With a wrong start-up word the task returns without sending even the driver list, and
        // the queued requests stay where they are.
        if (!s.good_startup)
            host.startup.must_be_1 = 0;
        host.requests.assign(s.requests.begin(), s.requests.end());
        runs.clear();
        // Keeps the messages of refused runs, such as the one for a bad index, out of the test
        // output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(kivo_task_main(), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host.events, s.sent);
        ASSERT_EQ(runs.size(), s.runs);
        if (s.runs == 2) {
            EXPECT_EQ(runs[0].game, 1);
            EXPECT_STREQ(runs[0].options.rom_name[0], "a.rom");
            EXPECT_EQ(runs[1].game, 5);
            EXPECT_STREQ(runs[1].options.rom_name[0], "b.cas");
        }
        // After a good start-up the task must have taken all requests up to the end.
        EXPECT_TRUE(host.requests.empty() || !s.good_startup);
    }
}

// The start-up word at +8 must be 0 as well as +4 being 1.
TEST(HostLink, StartupWordAtEightMustBeZero) {
    FakeHost host;
    host.startup.must_be_0 = 7;
    EXPECT_EQ(kivo_task_main(), 0);
    EXPECT_TRUE(host.events.empty());
}

// ---- StartGame

struct StartCase {
    // The fields up to playback become option words; the rest is what the run should produce. Rows
    // that give no disc leave the pointer null and the drive 0.
    const char* name;
    intptr_t system;
    const char* image;
    intptr_t nosound, frameskip, left, right, flipx, flipy;
    const char* record;
    const char* playback;
    const char* out;      // stdout
    bool runs;
    int32_t sample_rate;
    const char* disc = nullptr; // in drive disc_drive
    int disc_drive = 0;
};

TEST(HostLink, StartGameBuildsRunOptionsFromTheOptionWords) {
    const std::string long31(31, 'x'), long32(32, 'x');
    // Image and disc names are tried at 31 characters, the longest that fits with its terminator,
    // and at 32, which stops the run with a message. A log name that is too long does not stop it:
    // "sixteen-chars.in" has 16 characters where 15 fit, and the run starts without a log.
    const StartCase cases[] = {
        {"plain", 1, "game.rom", 0, 2, 1, 0, 1, 0, nullptr, nullptr, "", true, 22000},
        {"no sound, right, flip y", 0, "g", 1, 3, 0, 1, 0, 1, nullptr, nullptr, "", true, 0},
        {"NULL image", 2, nullptr, 0, 0, 1, 1, 1, 1, nullptr, nullptr, "", true, 22000},
        {"31-character image", 5, long31.c_str(), 0, 0, 0, 0, 0, 0, nullptr, nullptr, "", true, 22000},
        {"32-character image", 5, long32.c_str(), 0, 0, 0, 0, 0, 0, "rec.inp", nullptr, "Image name too long\n", false, 0},
        {"index past the list", 6, "g", 0, 0, 0, 0, 0, 0, "rec.inp", nullptr, "Unknown system 6\n", false, 0},
        {"negative index", -1, "g", 0, 0, 0, 0, 0, 0, nullptr, nullptr, "Unknown system -1\n", false, 0},
        {"log name too long", 1, "g", 0, 0, 0, 0, 0, 0, "sixteen-chars.in", nullptr, "", true, 22000},
        {"disc in drive 2", 3, "g", 0, 0, 0, 0, 0, 0, nullptr, nullptr, "", true, 22000, "b.dsk", 2},
        {"31-character disc", 5, "g", 0, 0, 0, 0, 0, 0, nullptr, nullptr, "", true, 22000, long31.c_str(), 3},
        {"32-character disc", 3, "g", 0, 0, 0, 0, 0, 0, "rec.inp", nullptr, "Disc image name too long\n", false, 0,
         long32.c_str(), 1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.attach();
        // Options is a global, so words left by the case before, such as a disc in another drive,
        // are cleared first.
        std::memset(Options, 0, sizeof Options);
        Options[OPT_SYSTEM] = c.system;
        Options[OPT_IMAGE] = reinterpret_cast<intptr_t>(c.image);
        Options[OPT_NOSOUND] = c.nosound;
        Options[OPT_FRAMESKIP] = c.frameskip;
        Options[OPT_ROTATE_LEFT] = c.left;
        Options[OPT_ROTATE_RIGHT] = c.right;
        Options[OPT_FLIPX] = c.flipx;
        Options[OPT_FLIPY] = c.flipy;
        Options[OPT_RECORD] = reinterpret_cast<intptr_t>(c.record);
        Options[OPT_PLAYBACK] = reinterpret_cast<intptr_t>(c.playback);
        Options[OPT_DISC0 + c.disc_drive] = reinterpret_cast<intptr_t>(c.disc);
        // Old archive names are planted here, so the checks at the end show that StartGame forgets
        // the archives of the run before.
        std::strcpy(ROMZipName, "old.zip");
        std::strcpy(SampleZipName, "old.zip");
        runs.clear();
        testing::internal::CaptureStdout();
        StartGame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        host.detach();
        // Several refused cases also name a record file. The empty event list shows that the names
        // and the system number are checked before any log is opened.
        if (!c.runs) {
            EXPECT_TRUE(runs.empty());
            EXPECT_TRUE(host.events.empty()) << "no log is opened for a run that does not start";
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        const RunOptions& o = runs[0].options;
        EXPECT_EQ(runs[0].game, c.system);
        EXPECT_EQ(o.errorlog, nullptr);
        EXPECT_EQ(o.record, nullptr);
        EXPECT_EQ(o.playback, nullptr);
        EXPECT_EQ(o.debug, 0);
        EXPECT_EQ(o.frameskip, c.frameskip);
        EXPECT_EQ(o.cheat, 1);
        // The no-sound option comes out as a sample rate of 0; otherwise the rate is 22000.
        EXPECT_EQ(o.sample_rate, c.sample_rate);
        EXPECT_EQ(o.sample_bits, 8);
        EXPECT_EQ(o.no_rotate, 0);
        EXPECT_EQ(o.rotate_left, c.left);
        EXPECT_EQ(o.rotate_right, c.right);
        EXPECT_EQ(o.flip_x, c.flipx);
        EXPECT_EQ(o.flip_y, c.flipy);
        EXPECT_STREQ(o.rom_name[0], c.image ? c.image : "");
        EXPECT_STREQ(o.rom_name[1], "");
        // The disc has to land in the drive it was given for, and the other drives must hold empty
        // names.
        for (int d = 0; d < 4; ++d)
            EXPECT_STREQ(o.floppy_name[d], c.disc && d == c.disc_drive ? c.disc : "") << "drive " << d;
        for (const auto* table : {&o.hard_name[0], &o.hard_name[1], &o.cassette_name[0], &o.cassette_name[1]})
            EXPECT_STREQ(*table, "");
        EXPECT_TRUE(host.events.empty()) << "a log whose name does not fit stays off, silently";
        EXPECT_STREQ(ROMZipName, "");
        EXPECT_STREQ(SampleZipName, "");
    }
}

TEST(HostLink, RecordLogOpensFirstAndClosesLast) {
    FakeHost host;
    HostFile record{}, playback{};
    record.kind = playback.kind = HOSTFILE_PLAIN;
    // The first open request gets the record log and the second the playback log, so the pointers
    // in the options also prove the order of opening.
    host.answers = {&record, &playback};
    host.attach();
    std::memset(Options, 0, sizeof Options);
    Options[OPT_SYSTEM] = 3;
    Options[OPT_IMAGE] = reinterpret_cast<intptr_t>("prog.cmd");
    Options[OPT_RECORD] = reinterpret_cast<intptr_t>("rec.inp");
    Options[OPT_PLAYBACK] = reinterpret_cast<intptr_t>("play.inp");
    runs.clear();
    StartGame();
    host.detach();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].options.record, &record);
    EXPECT_EQ(runs[0].options.playback, &playback);
    ASSERT_EQ(host.ids(), (std::vector<uint32_t>{MSG_OPEN_FILE, MSG_OPEN_FILE, MSG_CLOSE_FILE, MSG_CLOSE_FILE}));
    ASSERT_EQ(host.opens.size(), 2u);
    EXPECT_STREQ(host.opens[0].game, "trs80");
    EXPECT_STREQ(host.opens[0].file, "rec.inp");
    EXPECT_EQ(host.opens[0].mode, MODE_NEWFILE);
    EXPECT_EQ(host.opens[0].type, FILETYPE_INPUT_LOG);
    EXPECT_STREQ(host.opens[1].file, "play.inp");
    EXPECT_EQ(host.opens[1].mode, MODE_OLDFILE);
    // Closing goes in the reverse order of opening: playback first, then record.
    std::vector<intptr_t> closed;
    for (const Event& e : host.events)
        if (e.id == MSG_CLOSE_FILE)
            closed.push_back(e.data);
    EXPECT_EQ(closed, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&playback), reinterpret_cast<intptr_t>(&record)}));
}

// ---- request functions

TEST(HostLink, OpenFileTypeSendsNamesThatFitAndRefusesTheRest) {
    FakeHost host;
    HostFile answer{};
    host.attach();
    const std::string n15(15, 'a'), n16(16, 'b');

    host.answers = {&answer};
    EXPECT_EQ(OpenFileType(nullptr, n15.c_str(), MODE_OLDFILE, FILETYPE_IMAGE), &answer);
    // One open gives two events: the request itself and the emulator's reply to the answer.
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0], (Event{MSG_OPEN_FILE, reinterpret_cast<intptr_t>(MsgData), 40}));
    EXPECT_EQ(host.events[1].id, ANSWER_REPLIED);
    // Sixteen bytes are compared, not a string up to the first NUL, so leftovers behind an empty
    // name would show.
    EXPECT_EQ(std::string(host.opens[0].game, 16), std::string(16, '\0')) << "a NULL game name is an empty field";
    EXPECT_EQ(std::string(host.opens[0].file), n15);
    EXPECT_EQ(host.opens[0].mode, MODE_OLDFILE);
    EXPECT_EQ(host.opens[0].type, FILETYPE_IMAGE);

    // Sixteen characters leave no room for the terminator in a 16-byte field. The fake host has no
    // answers left and would return NULL as well, so it is the empty event list that shows nothing
    // was sent.
    host.events.clear();
    EXPECT_EQ(OpenFileType("coleco", n16.c_str(), MODE_OLDFILE, FILETYPE_IMAGE), nullptr);
    EXPECT_EQ(OpenFileType(n16.c_str(), "x", MODE_OLDFILE, FILETYPE_IMAGE), nullptr);
    EXPECT_TRUE(host.events.empty());
    host.detach();
}

TEST(HostLink, InputUpdateSendsOnlyWithAFlag) {
    FakeHost host;
    host.attach();
    InputUpdate(0);
    EXPECT_TRUE(host.events.empty());
    InputUpdate(1);
    // A single event with no answer entry after it: the function does not wait for one.
    EXPECT_EQ(host.events, (std::vector<Event>{{MSG_INPUT_UPDATE, 0, 0}}));
    host.detach();
}

TEST(HostLink, PrintLongWritesEightDigitsAndALineFeedInOneWrite) {
    char path[] = "/tmp/kivo-console-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Sends console output to the temporary file, so what was written can be read back below.
    ppc_set_console_path(path);
    DebugCon = PPCOpen("CON:////kivoppc.elf/WAIT/CLOSE/AUTO", MODE_NEWFILE);
    ASSERT_NE(DebugCon, 0);
    // Negative numbers print as their two's complement, so -1 is FFFFFFFF, and small ones are
    // padded with zeros to eight digits.
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{-1, "FFFFFFFF\n"}, {10, "0000000A\n"}, {0, "00000000\n"}, {0x12345678, "12345678\n"}};
    std::string all;
    for (const auto& c : cases) {
        // The count of write calls is compared before and after, since the text in the file alone
        // would not tell one write from several.
        uint64_t before = ppc_write_calls();
        PRINTLONG(c.value);
        EXPECT_EQ(ppc_write_calls() - before, 1u) << c.text;
        all += c.text;
    }
    // The console is closed and the path reset before the file is read back.
    PPCClose(DebugCon);
    DebugCon = 0;
    ppc_set_console_path(nullptr);
    std::ifstream in(path);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, all);
    unlink(path);
}

TEST(HostLink, FrameHandOversAlternateBuffersAndClearWhatIsNew) {
    FakeHost host;
    host.attach();
    static PixelBuffer pixel[2];
    static SoundChannel channels[2][SOUND_CHANNELS];
    static ChannelBuffer channel[2];
    for (int b = 0; b < 2; ++b) {
        PixelArray[b] = &pixel[b];
        channel[b].channel = channels[b];
        ChannelArray[b] = &channel[b];
        // Each change mark, command and flag is set, so the zeros checked later must come from the
        // hand-overs.
        for (auto& p : pixel[b].palette)
            p.changed = 1;
        for (auto& c : channels[b])
            c.command = 8;
        channel[b].flags = CHANNEL_FLAG_VOLUME;
    }
    CurrentArray = 0;
    frameskip = 2;
    VSetPixelFrame();
    VSetPixelFrame();
    ASSERT_EQ(host.ids(), (std::vector<uint32_t>{MSG_PIXEL_FRAME, MSG_PIXEL_FRAME}));
    // The values for the two hand-overs differ only in the lowest bit, which names the buffer. The
    // second request is events[2] because events[1] is the reply to the first answer.
    EXPECT_EQ(host.events[0].data, 0x120);
    EXPECT_EQ(host.events[2].data, 0x121);
    EXPECT_EQ(uclock(), 1234);
    // Two hand-overs switch from 0 to 1 and back to 0.
    EXPECT_EQ(CurrentArray, 0);
    for (int b = 0; b < 2; ++b) {
        // Entries far into the tables are checked, so clearing only the first few would not pass.
        EXPECT_EQ(pixel[b].palette[255].changed, 0);
        EXPECT_EQ(channels[b][15].command, 0);
        EXPECT_EQ(channel[b].flags, 0);
    }
    // With one channel buffer missing the run has no sound channels: the
    // other is left alone.
    channels[1][0].command = 8;
    ChannelArray[0] = nullptr;
    VSetPixelFrame();
    EXPECT_EQ(channels[1][0].command, 8);
    frameskip = 0;
    // The globals point at arrays that belong to this test, so they are reset before other tests
    // use them.
    ChannelArray[1] = nullptr;
    PixelArray[0] = PixelArray[1] = nullptr;
    host.detach();
}

// ---- file services on memory copies and through archives

struct ArchiveFiles : testing::Test {
    // One archive per process: ctest runs these cases side by side.
    std::string zip = std::string(KIVO_BINARY_DIR) + "/host_link_test_" + std::to_string(getpid()) + ".zip";
    FakeHost host;
    void SetUp() override {
        // The temporary stream is closed at the end of the statement, so the archive is complete
        // on disk before a test opens it. The members are stored as "SAMPLE1.WAV" and
        // "sub/rom2.bin", while the tests ask for "sample1.wav" and "rom2.bin": lookup must ignore
        // case and folder.
        std::ofstream(zip, std::ios::binary) << stored_zip({{"SAMPLE1.WAV", "one"}, {"sub/rom2.bin", "second"}});
        host.attach();
        // The remembered names are globals and would otherwise carry over from an earlier test.
        ROMZipName[0] = SampleZipName[0] = '\0';
    }
    void TearDown() override {
        host.detach();
        std::remove(zip.c_str());
    }
    // Makes a record like the one the host returns for a file found inside an archive. It stands
    // for host memory: osd_fclose sends it back instead of freeing it, so the test frees it.
    HostFile* zip_record() {
        auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
        f->kind = HOSTFILE_ZIP_MEMBER;
        std::strcpy(f->zip_path, zip.c_str());
        return f;
    }
};

TEST_F(ArchiveFiles, MemoryCopiesReadSeekAndRefuseWrites) {
    HostFile* f = zip_record();
    host.answers = {f};
    ASSERT_EQ(osd_fopen("nes", "rom2.bin", FILETYPE_IMAGE, 0), f);
    // The length of the unpacked member "second", filled in by the open call.
    EXPECT_EQ(f->length, 6);
    char buf[16] = {};
    // The steps build on each other. From the end of "second", -4 leads to offset 2 and reads
    // "cond". The refused whence leaves the position at 6, so nothing is read. Offset 1 reads "ec"
    // and stops at 3; one back is 2, which reads "con". A seek past the end still answers 0, and
    // only the read shows that nothing is there.
    struct {
        int offset, whence, result, read_ask, read_got;
        const char* bytes;
    } steps[] = {
        {-4, 2, 0, 10, 4, "cond"},  // four bytes before the end
        {0, 3, -1, 10, 0, ""},      // an unknown whence moves nothing (still at the end)
        {1, 0, 0, 2, 2, "ec"},
        {-1, 1, 0, 3, 3, "con"},
        {100, 0, 0, 4, 0, ""},      // past the end: nothing read
        {-9, 1, 0, 4, 0, ""},       // before the start: nothing read
        {0, 0, 0, 0, 0, ""},        // a length below 1 reads nothing
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.bytes);
        EXPECT_EQ(osd_fseek(f, s.offset, s.whence), s.result);
        // The buffer is zeroed before each read, so the bytes read form a terminated string and
        // leftovers of the last step cannot pass.
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(osd_fread(f, buf, s.read_ask), s.read_got);
        EXPECT_STREQ(buf, s.bytes);
    }
    EXPECT_EQ(osd_fread(f, buf, -5), 0);
    EXPECT_EQ(osd_fwrite(f, "x", 1), -1);
    osd_fclose(f); // kind 2 goes back to the host
    // Seeks and reads work on the copy in memory, so opening and closing are the only requests.
    EXPECT_EQ(host.ids(), (std::vector<uint32_t>{MSG_OPEN_FILE, MSG_CLOSE_FILE}));
    std::free(f);
}

TEST_F(ArchiveFiles, RemembersTheArchiveOfRomsAndSamplesApart) {
    HostFile* first = zip_record();
    host.answers = {first};
    testing::internal::CaptureStdout();
    HostFile* s1 = osd_fopen("nes", "sample1.wav", FILETYPE_SAMPLE, 0);
    // The host answers this first lookup, and the archive path in its record becomes the
    // remembered sample archive.
    ASSERT_EQ(s1, first);
    EXPECT_EQ(std::string(SampleZipName), zip);
    EXPECT_STREQ(ROMZipName, "");

    // The second sample comes from the remembered archive, with no request.
    HostFile* s2 = osd_fopen("nes", "rom2.bin", FILETYPE_SAMPLE, 0);
    ASSERT_NE(s2, nullptr);
    // This record is made by the emulator from the remembered archive. It has no host handle, and
    // the host knows nothing of it.
    EXPECT_EQ(s2->kind, HOSTFILE_MEMORY);
    EXPECT_EQ(s2->handle, 0);
    EXPECT_EQ(host.ids(), (std::vector<uint32_t>{MSG_OPEN_FILE}));

    // A ROM lookup never uses the sample archive; writing never looks at one.
    EXPECT_EQ(osd_fopen("nes", "rom2.bin", FILETYPE_ROM, 0), nullptr);
    // Modes 1 and 2 both go to the host as MODE_NEWFILE, although the remembered archive holds a
    // member of that name.
    EXPECT_EQ(osd_fopen("nes", "sample1.wav", FILETYPE_SAMPLE, 1), nullptr);
    EXPECT_EQ(osd_fopen("nes", "sample1.wav", FILETYPE_SAMPLE, 2), nullptr);
    ASSERT_EQ(host.opens.size(), 4u);
    EXPECT_EQ(host.opens[1].type, FILETYPE_ROM);
    EXPECT_EQ(host.opens[2].mode, MODE_NEWFILE);
    EXPECT_EQ(host.opens[3].mode, MODE_NEWFILE);

    // A member missing from the remembered archive is asked of the host.
    EXPECT_EQ(osd_fopen("nes", "nothere.wav", FILETYPE_SAMPLE, 0), nullptr);
    EXPECT_EQ(host.opens.size(), 5u);
    testing::internal::GetCapturedStdout();
    osd_fclose(s2); // kind 3 is freed here, with no message
    osd_fclose(s1);
    const std::vector<uint32_t> ids = host.ids();
    EXPECT_EQ(ids.back(), MSG_CLOSE_FILE);
    // Two records were closed but only one message was sent, because only the first came from the
    // host.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_CLOSE_FILE), 1);
    std::free(first);
}

TEST_F(ArchiveFiles, ImagesInArchivesAreNotRemembered) {
    HostFile* f = zip_record();
    host.answers = {f};
    // The member is read from the archive just as a ROM or sample is, but for an image neither
    // remembered name may change.
    ASSERT_EQ(osd_fopen("nes", "rom2.bin", FILETYPE_IMAGE, 0), f);
    EXPECT_STREQ(ROMZipName, "");
    EXPECT_STREQ(SampleZipName, "");
    osd_fclose(f);
    std::free(f);
}

TEST_F(ArchiveFiles, AFailedMemberReadHandsTheRecordBack) {
    HostFile* missing = zip_record();
    HostFile* unbounded = zip_record();
    // The path field is filled to its last byte with no terminator, so the code has to stop at the
    // field size and refuse the record.
    std::memset(unbounded->zip_path, 'z', sizeof unbounded->zip_path); // no NUL anywhere
    host.answers = {missing, unbounded};
    testing::internal::CaptureStdout();
    EXPECT_EQ(osd_fopen("nes", "nothere.bin", FILETYPE_ROM, 0), nullptr);
    EXPECT_EQ(osd_fopen("nes", "rom2.bin", FILETYPE_IMAGE, 0), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(ROMZipName), zip) << "the path is remembered even when the member is missing";
    EXPECT_EQ(missing->data, nullptr);
    EXPECT_EQ(unbounded->data, nullptr);
    std::vector<Event> closes;
    for (const Event& e : host.events)
        if (e.id == MSG_CLOSE_FILE)
            closes.push_back(e);
    // Both records go back to the host although the caller got NULL; otherwise the host would
    // never learn that they are no longer in use.
    EXPECT_EQ(closes, (std::vector<Event>{{MSG_CLOSE_FILE, reinterpret_cast<intptr_t>(missing), 0},
                                          {MSG_CLOSE_FILE, reinterpret_cast<intptr_t>(unbounded), 0}}));
    std::free(missing);
    std::free(unbounded);
}

TEST(HostLink, PlainFilesGoThroughTheRuntimeWithItsSeekOrigins) {
    char path[] = "/tmp/kivo-plain-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    // The test's own write left the position at the end of the file, so it is set back to the
    // start.
    lseek(fd, 0, SEEK_SET);
    HostFile file{};
    file.kind = HOSTFILE_PLAIN;
    // Turns the descriptor into a handle of the runtime, the form in which a plain file record
    // carries it.
    file.handle = ppc_register_fd(fd);
    ASSERT_NE(file.handle, 0);
    char buf[8] = {};
    const struct {
        int offset, whence, result;
        // Each read moves on by three bytes: offset 2 gives "234" and stops at 5, one further is 6
        // and gives "678", and three before the end gives "789". A negative target and an unknown
        // whence both answer -1.
        const char* next; // the next three bytes
    } steps[] = {{2, 0, 0, "234"}, {1, 1, 0, "678"}, {-3, 2, 0, "789"}, {-1, 0, -1, ""}, {0, 3, -1, ""}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.next);
        EXPECT_EQ(osd_fseek(&file, s.offset, s.whence), s.result);
        if (s.result == 0) {
            std::memset(buf, 0, sizeof buf);
            EXPECT_EQ(osd_fread(&file, buf, 3), 3);
            EXPECT_STREQ(buf, s.next);
        }
    }
    EXPECT_EQ(osd_fread(&file, buf, 0), 0);
    EXPECT_EQ(osd_fseek(&file, 0, 0), 0);
    // Two bytes written at the start replace "01" and leave the rest, which gives "ab23456789"
    // below.
    EXPECT_EQ(osd_fwrite(&file, "ab", 2), 2);
    EXPECT_EQ(PPCClose(file.handle), 1);
    // After the close the handle is no longer valid. The two calls report this differently: a
    // write answers 0 and a read answers -1.
    EXPECT_EQ(osd_fwrite(&file, "ab", 2), 0) << "a failed write counts no bytes";
    EXPECT_EQ(osd_fread(&file, buf, 3), -1);
    std::ifstream in(path);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "ab23456789");
    unlink(path);
}

TEST(HostLink, VersionText) { EXPECT_STREQ(ruvaversion, "0.1"); }

} // namespace
