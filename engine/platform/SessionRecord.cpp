/*
 * Writes a running session as text lines that a headless run can play back, and packs the data
 * folder's files into JSON so that they travel with it. Open writes the start line, then each
 * frame calls BeginFrame before its step and EndFrame after it, and Summary closes the text. All
 * four go through Write, which flushes. BeginFrame remembers the last size and clock reading, so a
 * frame gets extra lines only where a replay would take another value. SnapshotDataDir and
 * RestoreDataDir mirror each other through the base64 pair, and FirstSummaryDifference compares
 * the outcome of the two runs.
 */
#include "engine/platform/SessionRecord.h"

#include "engine/core/Application.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/InputScript.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace Engine
{
namespace
{
constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit characters; a short last group is
// padded with '='. The single byte "M" (0x4D) gives n = 0x4D0000, so indices 19 and 16, and the
// text "TQ==".
std::string ToBase64(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += BASE64[(n >> 18) & 63];
        out += BASE64[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? BASE64[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? BASE64[n & 63] : '=';
    }
    return out;
}

// Collects six bits per character and emits a byte as soon as eight are there, so "TQ==" gives 19
// and 16, one byte 0x4D and four spare bits that are dropped. Reading stops at the first '='; on
// false, out may hold the bytes decoded so far.
bool FromBase64(const std::string& text, std::string& out)
{
    out.clear();
    uint32_t n = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=') break;
        const char* at = std::strchr(BASE64, c);
        // strchr also matches the terminating zero of BASE64, so a zero character in the text has
        // to be refused separately.
        if (!at || c == 0) return false;
        n = (n << 6) | static_cast<uint32_t>(at - BASE64);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out += static_cast<char>((n >> bits) & 0xFF);
        }
    }
    return true;
}
} // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::Open(const std::string& path, const nlohmann::json& start,
                                                       std::string& error)
{
    std::unique_ptr<SessionRecorder> r(new SessionRecorder());
    r->m_file = std::fopen(path.c_str(), "w");
    if (!r->m_file)
    {
        error = "can't write \"" + path + "\"";
        return nullptr;
    }
    // Large enough that a frame's lines leave in one write.
    r->m_buffer.resize(256 * 1024);
    // setvbuf has to come before any other operation on the stream, and the buffer must stay in
    // place until fclose.
    std::setvbuf(r->m_file, r->m_buffer.data(), _IOFBF, r->m_buffer.size());
    const nlohmann::json& screen = start.value("screen", nlohmann::json::array());
    // Seeding the size from the start line means the first frame writes a screen line only if its
    // size differs.
    if (screen.is_array() && screen.size() == 2) r->m_screen = {screen[0].get<int>(), screen[1].get<int>()};
    r->Write(nlohmann::json{{"start", start}}.dump() + "\n");
    return r;
}

SessionRecorder::~SessionRecorder()
{
    // Closing here, in the destructor's body, still finds m_buffer alive; members are destroyed
    // after it.
    if (m_file) std::fclose(m_file);
}

void SessionRecorder::Write(const std::string& lines)
{
    if (lines.empty()) return;
    std::fwrite(lines.data(), 1, lines.size(), m_file);
    std::fflush(m_file);
}

void SessionRecorder::BeginFrame(int64_t frame, const PlatformEvents& events, double dt, double clock,
                                 Vec2i screen)
{
    // What a headless replay would take for this frame without a line: the virtual clock moves
    // on by the frame's time from the last reading (HeadlessPlatform::EndFrame).
    const double virtualClock = m_first ? 0.0 : m_lastClock + dt;
    std::string lines;
    if (screen != m_screen) lines += InputScript::FormatScreen(frame, screen);
    // The comparisons are exact on purpose: any difference in the last bit is recorded. With a
    // last reading of 2.0 and dt 0.5, a clock of 2.5 needs no line and 2.6 is written.
    if (dt != HeadlessPlatform::FRAME_TIME || clock != virtualClock)
        lines += InputScript::FormatFrameTime(
            frame, dt != HeadlessPlatform::FRAME_TIME ? std::optional(dt) : std::nullopt,
            clock != virtualClock ? std::optional(clock) : std::nullopt);
    lines += InputScript::FormatFrame(frame, events);
    Write(lines);
    m_screen = screen;
    // The real reading is kept, not the predicted one, so a clock jump is written once and later
    // frames count on from it.
    m_lastClock = clock;
    m_first = false;
}

void SessionRecorder::EndFrame(int64_t frame, const std::vector<BudgetCuts::Cut>& cuts)
{
    std::string lines;
    for (const BudgetCuts::Cut& cut : cuts)
        lines += InputScript::FormatDrainCut(frame, cut);
    Write(lines);
}

void SessionRecorder::Summary(const nlohmann::json& summary)
{
    Write(nlohmann::json{{"summary", summary}}.dump() + "\n");
}

// A data folder that doesn't exist yet counts as an empty one and gives an empty object. Only
// regular files directly in the folder are taken.
bool SnapshotDataDir(nlohmann::json& out, std::string& error)
{
    out = nlohmann::json::object();
    std::error_code ec;
    const std::filesystem::path dir = Application::DataDir();
    if (!std::filesystem::exists(dir, ec)) return true;
    std::size_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        total += bytes.size();
        // The limit counts raw bytes over all files: 40960 pass, 40961 fail. Base64 then makes the
        // line about a third longer.
        if (total > 40 * 1024)
        {
            error = "the data folder holds more than 40 KB; a recording keeps its files in one line";
            return false;
        }
        out[entry.path().filename().string()] = ToBase64(bytes);
    }
    return true;
}

bool RestoreDataDir(const nlohmann::json& files, std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = Application::DataDir();
    // This check comes before anything is created or written, so a refused folder is left as it
    // was.
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec))
    {
        error = "a recorded session replays into an empty or new data folder (--data-dir), not \"" +
                dir.string() + "\"";
        return false;
    }
    std::filesystem::create_directories(dir, ec);
    if (!files.is_object())
    {
        error = "the recording's \"files\" is not an object";
        return false;
    }
    for (auto& [name, value] : files.items())
    {
        std::string bytes;
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
            !value.is_string() || !FromBase64(value.get<std::string>(), bytes))
        {
            error = "the recording's file \"" + name + "\" has a bad name or content";
            return false;
        }
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    return true;
}

// Collects the field names of both sides in a sorted set, so a field that only one side has counts
// as a difference and the answer is the alphabetically first one.
nlohmann::json FirstSummaryDifference(const nlohmann::json& recorded, const nlohmann::json& replayed)
{
    std::set<std::string> keys;
    for (auto& [k, v] : recorded.items())
        keys.insert(k);
    for (auto& [k, v] : replayed.items())
        keys.insert(k);
    for (const std::string& k : keys)
    {
        if (k == "errors" || k == "warnings" || k == "bot" || k == "replay") continue;
        if (!recorded.contains(k) || !replayed.contains(k) || recorded[k] != replayed[k]) return k;
    }
    return nullptr;
}
} // namespace Engine
