// `play --record` in a real window: an X server of its own (Xvfb), the game on it, and xdotool
// pressing and dragging the mouse as a player's finger would. A session ended by SIGINT (SDL
// turns it into a quit) replays headless to the same summary; one killed by SIGKILL replays to
// its last whole frame. Skipped where Xvfb or xdotool is not installed.
#include "RunSummary.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();)
    {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Starts `argv` with the environment plus `extra` (NAME=value, replacing the same names), with
// SIGINT at its default (a shell may have left it ignored). -1 when it can't start.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// An X server on a free display, gone with the object.
struct XServer
{
    XServer()
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "600x1000x24", "-nolisten",
                     "tcp"});
        ::close(fds[1]);
        char buf[32] = {};
        // Xvfb writes its display number once it accepts clients.
        const ssize_t n = pid > 0 ? ::read(fds[0], buf, sizeof buf - 1) : 0;
        ::close(fds[0]);
        std::string number(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!number.empty() && number.back() == '\n')
            number.pop_back();
        if (!number.empty()) display = ":" + number;
    }
    ~XServer()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            Wait(pid);
        }
    }
    pid_t pid = -1;
    std::string display;
};

// The last frame any line of a recording names.
int64_t LastRecordedFrame(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    int64_t last = -1;
    while (std::getline(in, line))
    {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("frame")) last = std::max(last, j["frame"].get<int64_t>());
    }
    return last;
}

class WindowRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh brings both)";
        if (x.display.empty()) GTEST_SKIP() << "Xvfb did not start";
    }

    // Plays in a window on the X server, recording to `recording`, while xdotool runs `gestures`
    // (its commands; WINDOW stands for the game's window); then sends `signal` and waits.
    void Play(const std::string& recording, const std::string& gestures, int signal)
    {
        const std::vector<std::string> env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11",
                                              "SDL_AUDIODRIVER=dummy"};
        const pid_t game = Spawn({std::string(TOLLBROOK_BINARY_DIR) + "/tollbrook", "play", "--scene", "1",
                                  "--record", recording, "--data-dir", dir / "played"},
                                 env);
        ASSERT_GT(game, 0);
        // xdotool waits for the window, then plays the gestures in real time.
        std::string g = gestures;
        for (std::size_t at; (at = g.find("WINDOW")) != std::string::npos;)
            g.replace(at, 6, "$w");
        const std::string script =
            "w=$(xdotool search --sync --name Tollbrook | head -n 1) && xdotool sleep 1.5 " + g;
        const pid_t driver = Spawn({"sh", "-c", script}, env);
        ASSERT_GT(driver, 0);
        const int driven = Wait(driver);
        ::kill(game, signal);
        const int ended = Wait(game);
        EXPECT_TRUE(WIFEXITED(driven) && WEXITSTATUS(driven) == 0) << "xdotool failed";
        if (signal == SIGINT)
        {
            EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << "a quit, not a crash";
        }
    }

    XServer x;
    TestSupport::ScratchDir dir{"tollbrook_window_record"};
};

TEST_F(WindowRecordTest, ShouldReplayAWindowSessionEndedBySigintToTheSameSummary)
{
    // A tap to start; up and left to the home tree beside the start, and a stand there while the
    // player chops it; then straight up onto the bridge site, where the wood is paid. The walk keeps
    // clear of the logs lying about, so every piece of wood it has was chopped. Last, the window is
    // made smaller.
    const std::string recording = dir / "session.jsonl";
    Play(recording,
         "mousemove --window WINDOW 270 480 click 1 sleep 0.5 "
         "mousedown 1 sleep 0.1 mousemove --window WINDOW 90 320 sleep 0.85 mouseup 1 sleep 4 "
         "mousedown 1 sleep 0.1 mousemove --window WINDOW 90 120 sleep 3.2 mouseup 1 sleep 1.5 "
         "windowsize WINDOW 500 900 sleep 1.5",
         SIGINT);
    std::ifstream in(recording);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"screen\":[500,900]}"), std::string::npos) << "the resize is in the recording";
    const nlohmann::json replay =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --script " + recording, dir / "replay"));
    ASSERT_TRUE(replay.is_object());
    EXPECT_EQ(replay["replay"]["matches"], true) << replay.dump();
    const nlohmann::json& bridge = replay["sites"][0];
    int paid = 0;
    for (const nlohmann::json& count : bridge["paid"])
        paid += count.get<int>();
    const bool built = bridge["stage"].get<int>() >= 0;
    EXPECT_TRUE(paid > 0 || built || replay["loot"]["Wood"].get<int>() > 0) << "chopped: " << replay.dump();
    EXPECT_TRUE(paid > 0 || built) << "paid the bridge: " << replay.dump();
}

TEST_F(WindowRecordTest, ShouldReplayAKilledWindowSessionToItsLastWholeFrame)
{
    const std::string recording = dir / "killed.jsonl";
    Play(recording,
         "mousemove --window WINDOW 270 480 click 1 sleep 0.5 "
         "mousedown 1 sleep 0.1 mousemove --window WINDOW 270 280 sleep 1",
         SIGKILL);
    const int64_t last = LastRecordedFrame(recording);
    ASSERT_GT(last, 0);
    const TestSupport::ProgramResult r =
        TestSupport::RunTollbrook("run --script " + recording, dir / "replay");
    EXPECT_EQ(r.code, 0) << r.out;
    const nlohmann::json replay = TestSupport::RunSummary(r);
    ASSERT_TRUE(replay.is_object());
    EXPECT_EQ(replay["frames"], last + 1) << replay.dump();
    EXPECT_FALSE(replay.contains("replay")) << "a killed session has no summary to compare with";
}
} // namespace
