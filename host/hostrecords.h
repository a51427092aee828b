// Records that the emulator and the host program both reach in memory.
// Both sides live in one process, so the layouts are native: the fields keep
// their order and meaning, address words are pointers and the run options are
// pointer-sized. Code reaches fields by name; the asserts pin the sizes the
// other side relies on.
#pragma once

#include <cstddef>
#include <cstdint>

struct PPCMsgPort;

// Request ids of the emulator; 8 and everything above 10 are unused.
enum : uint32_t {
    MSG_DRIVER_LIST = 0,
    MSG_VIDEO_OPEN = 1,
    MSG_VIDEO_CLOSE = 2,
    MSG_INPUT_UPDATE = 3,
    MSG_PIXEL_FRAME = 4,
    MSG_VECTOR_FRAME = 5,
    MSG_OPEN_FILE = 6,
    MSG_CLOSE_FILE = 7,
    MSG_RUN_DONE = 9,
    MSG_READ_SOUND = 10,
};

constexpr int32_t MODE_OLDFILE = 1005; // open an existing file for reading
constexpr int32_t MODE_NEWFILE = 1006; // create a new file for writing

enum : int32_t {
    FILETYPE_ROM = 1,
    FILETYPE_SAMPLE = 2,
    FILETYPE_INPUT_SETTINGS = 4,
    FILETYPE_INPUT_LOG = 5,
    FILETYPE_IMAGE = 6,
    FILETYPE_DRIVE_IMAGE = 7,
};

// HostFile kinds; anything else is a plain host file.
constexpr int32_t HOSTFILE_PLAIN = 1;
constexpr int32_t HOSTFILE_ZIP_MEMBER = 2;
constexpr int32_t HOSTFILE_MEMORY = 3;

struct HostStartupInfo {
    PPCMsgPort* host_port;
    intptr_t must_be_1;
    intptr_t must_be_0;
};

constexpr int OPTION_WORDS = 36;
enum : int {
    OPT_SYSTEM = 0,
    OPT_IMAGE = 1,
    OPT_NOSOUND = 5,
    OPT_FRAMESKIP = 8,
    OPT_ROTATE_LEFT = 11,
    OPT_ROTATE_RIGHT = 12,
    OPT_VECTOR_WIDTH = 17,
    OPT_VECTOR_HEIGHT = 18,
    OPT_FLIPX = 22,
    OPT_FLIPY = 23,
    OPT_DISC0 = 24, // addresses of the four drives' disc image names, or NULL
    OPT_DISC1 = 25,
    OPT_DISC2 = 26,
    OPT_DISC3 = 27,
    OPT_PLAYBACK = 30,
    OPT_RECORD = 32,
};

struct ChannelBuffer;

struct RunRequest {
    ChannelBuffer* channel[2];
    intptr_t channel_size;
    intptr_t options[OPTION_WORDS];
};

struct VideoOpenRequest {
    int32_t width;
    int32_t height;
    int32_t zero;
};
static_assert(sizeof(VideoOpenRequest) == 12);

struct PortState {
    int32_t device;     // 1 digital joystick, 2 mouse
    int8_t buttons[4];
    int8_t directions[4]; // left, right, up, down
    int32_t unused;
    int32_t motion_x;
    int32_t motion_y;
};
static_assert(sizeof(PortState) == 24);
static_assert(offsetof(PortState, motion_x) == 16);

struct PixelBuffer;
struct VectorBuffer;

struct VideoOpenReply {
    int32_t ok;
    int32_t width;
    int32_t height;
    uint8_t* keys;
    PortState* port1;
    PortState* port2;
    PixelBuffer* pixel[2];
    intptr_t pixel_size;
    VectorBuffer* vector[2];
    intptr_t vector_size;
};

struct PaletteEntry {
    uint8_t changed, red, green, blue;
};

struct PixelBuffer {
    int32_t host_own[5];
    int32_t x_origin;
    int32_t y_origin;
    int32_t host_own2[2];
    int32_t row_bytes;
    int32_t pixel_bytes;
    uint8_t* base;
    int32_t background_pen;
    PaletteEntry palette[256];
};

struct VectorPoint {
    int16_t x, y;
    int32_t colour;
};

struct VectorBuffer {
    int32_t host_own[2];
    int32_t width;
    int32_t height;
    int32_t points;
    int32_t capacity;
    VectorPoint* point;
    PaletteEntry palette[256];
};

constexpr int SOUND_CHANNELS = 16;
constexpr int SOUND_CHANNEL_DATA = 2048;

struct SoundChannel {
    int32_t command;
    int32_t frequency;
    int32_t volume;
    int32_t length;
    intptr_t data; // an address, or the host's reference of a sample it holds
    int8_t* own_data;
};

struct ChannelBuffer {
    int32_t host_own[3];
    int32_t flags;
    int32_t master_volume;
    SoundChannel* channel;
};
constexpr int32_t CHANNEL_FLAG_VOLUME = 4;

// Command bits of a SoundChannel.
enum : int32_t {
    SOUND_CMD_LOOP = 1,
    SOUND_CMD_FREQUENCY = 2,
    SOUND_CMD_VOLUME = 4,
    SOUND_CMD_NEW_DATA = 8,
    SOUND_CMD_DATA_COPIED = 16,
    SOUND_CMD_HOST_SAMPLE = 32,
    SOUND_CMD_STOP = 64,
    SOUND_CMD_RESTART = 128,
};

struct OpenFileRequest {
    char game[16];
    char file[16];
    int32_t mode;
    int32_t type;
};
static_assert(sizeof(OpenFileRequest) == 40);

constexpr int ZIP_PATH_FIELD = 256;

struct HostFile {
    int32_t handle; // for PPCRead, PPCWrite and PPCSeek; 0 is never a file
    int32_t kind;
    char zip_path[ZIP_PATH_FIELD];
    unsigned char* data;
    int32_t length;
    int32_t position;
};

struct HostSampleInfo {
    int32_t host_own[2];
    int32_t reference;
    int32_t frequency;
    uint8_t host_own2[3];
    uint8_t volume;
    uint8_t host_own3[12];
};
static_assert(sizeof(HostSampleInfo) == 32);
static_assert(offsetof(HostSampleInfo, volume) == 19);
