// A small LV2 host of our own, for thread roles the hosts of the other tests never take: it frees
// plug-in instances on worker threads while its UI thread (JUCE's message thread whenever one
// of the plug-in's editors is open) waits for that worker, or keeps idling the editor meanwhile.
//
//   orv_lv2_teardown_host <bundle folder> <plug-in URI>
//
// It loads the bundle's binary itself (dlopen and the LV2 C API, as hosts do), on an X display
// of its own. Every step runs under a watchdog: a step that does not end within its limit is
// named on stderr and ends the process with 1, so a hang fails instead of stalling the suite.
// Exits with 0 when every step ended, 77 (a skip) only when Xvfb is not installed.

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int skipExitCode = 77;
constexpr auto stepLimit = 20s;
constexpr auto runLimit = 120s; // well inside the test's own time-out
constexpr int blockLength = 256;

[[noreturn]] void fail (const std::string& message);

// The plug-in's data folder for this run, removed however the run ends.
fs::path dataFolder;

void removeDataFolder()
{
    std::error_code ignored;

    if (! dataFolder.empty())
        fs::remove_all (dataFolder, ignored);
}

//==============================================================================
// Ends the process when a step outlives its limit, or the whole run its own, naming the step.
// The process cannot end a hung thread any other way; the X server it started goes with it.
class Watchdog
{
public:
    Watchdog() : thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        changed.notify_all();
        thread.join();
    }

    void run (const std::string& step, const std::function<void()>& body)
    {
        std::printf ("step: %s\n", step.c_str());
        std::fflush (stdout);
        begin (step);
        body();
        end();
    }

    std::function<void()> onTimeout;

private:
    void begin (const std::string& step)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = step;
            deadline = std::min (Clock::now() + stepLimit, runDeadline);
        }

        changed.notify_all();
    }

    void end()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current.clear();
        }

        changed.notify_all();
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! finished)
        {
            if (current.empty())
            {
                changed.wait (lock);
                continue;
            }

            if (Clock::now() < deadline)
            {
                changed.wait_until (lock, deadline);
                continue;
            }

            const auto step = current;
            lock.unlock();

            if (onTimeout)
                onTimeout();

            removeDataFolder();

            std::fprintf (stderr, "FAIL: \"%s\" did not end within its %lld s, or the run within its %lld s; "
                                  "a host would hang here for ever\n",
                          step.c_str(), (long long) std::chrono::seconds (stepLimit).count(),
                          (long long) std::chrono::seconds (runLimit).count());
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::string current;
    Clock::time_point deadline;
    const Clock::time_point runDeadline = Clock::now() + runLimit;
    bool finished = false;
    std::thread thread;
};

void fail (const std::string& message)
{
    removeDataFolder();
    std::fprintf (stderr, "FAIL: %s\n", message.c_str());
    std::fflush (stderr);
    std::_Exit (1);
}

//==============================================================================
// Xvfb on a display number drawn from a wide range. The lock file, which names the server's
// process, makes the number ours; the server dies with this process.
class XDisplay
{
public:
    ~XDisplay() { stop(); }

    // False when Xvfb is not installed.
    bool start()
    {
        std::mt19937 random (std::random_device {}());

        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto number = std::uniform_int_distribution<int> (100, 29999) (random);
            const auto name = ":" + std::to_string (number);
            const auto parent = ::getpid();
            server = ::fork();

            if (server == 0)
            {
                ::prctl (PR_SET_PDEATHSIG, SIGTERM);

                if (::getppid() != parent)
                    std::_Exit (1);

                // Only calls that are safe between fork and exec in a program with threads.
                const auto devNull = ::open ("/dev/null", O_WRONLY);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
                ::execlp ("Xvfb", "Xvfb", name.c_str(), "-noreset", "-nolisten", "tcp",
                          "-screen", "0", "1280x1024x24", (char*) nullptr);
                std::_Exit (127);
            }

            const auto answered = waitForServer (number);

            if (answered == Server::notInstalled)
                return false;

            if (answered == Server::ours)
            {
                displayName = name;
                return true;
            }

            stop();
        }

        fail ("found no free X display number");
    }

    void stop()
    {
        if (display != nullptr)
            XCloseDisplay (display);

        display = nullptr;

        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }

        server = -1;
    }

    // For the watchdog: ends the server at once, and reaps it, whatever the other threads do.
    void kill() const
    {
        if (const pid_t running = server; running > 0)
        {
            ::kill (running, SIGKILL);
            ::waitpid (running, nullptr, 0);
        }
    }

    std::string displayName;
    Display* display = nullptr;

private:
    enum class Server { ours, taken, notInstalled };

    Server waitForServer (int number)
    {
        const auto lockFile = "/tmp/.X" + std::to_string (number) + "-lock";

        for (;;)
        {
            int status = 0;

            if (::waitpid (server, &status, WNOHANG) == server)
            {
                server = -1;
                return WIFEXITED (status) && WEXITSTATUS (status) == 127 ? Server::notInstalled : Server::taken;
            }

            std::ifstream lock (lockFile);
            int owner = 0;

            if (lock >> owner && owner == server)
                if ((display = XOpenDisplay ((":" + std::to_string (number)).c_str())) != nullptr)
                    return Server::ours;

            std::this_thread::sleep_for (20ms);
        }
    }

    std::atomic<pid_t> server { -1 };
};

//==============================================================================
class UridMap
{
public:
    UridMap() : feature { LV2_URID__map, &map } {}

    LV2_URID operator() (const char* uri) { return toUrid (this, uri); }

    LV2_URID_Map map { this, toUrid };
    const LV2_Feature feature;

private:
    static LV2_URID toUrid (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const std::lock_guard<std::mutex> lock (self.mutex);
        const auto [entry, added] = self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1);
        return entry->second;
    }

    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

//==============================================================================
/** The bundle's binary, opened as hosts open it, with its two descriptors. */
struct Bundle
{
    Bundle (const fs::path& folder, const std::string& uri)
    {
        for (const auto& entry : fs::directory_iterator (folder))
            if (entry.path().extension() == ".so")
                binary = entry.path();

        if (binary.empty())
            fail ("the bundle " + folder.string() + " holds no binary");

        library = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            fail (std::string ("could not load the bundle's binary: ") + ::dlerror());

        const auto pluginEntry = reinterpret_cast<LV2_Descriptor_Function> (::dlsym (library, "lv2_descriptor"));
        const auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction> (::dlsym (library, "lv2ui_descriptor"));

        if (pluginEntry == nullptr || uiEntry == nullptr)
            fail ("the bundle's binary lacks lv2_descriptor or lv2ui_descriptor");

        plugin = pluginEntry (0);
        ui = uiEntry (0);

        if (plugin == nullptr || ui == nullptr || uri != plugin->URI)
            fail ("the bundle's binary does not describe " + uri);

        readPortIndices (folder / "dsp.ttl");
    }

    ~Bundle() { ::dlclose (library); }

    // The ports by symbol, from the bundle's description.
    void readPortIndices (const fs::path& description)
    {
        std::ifstream file (description);
        std::stringstream text;
        text << file.rdbuf();
        const auto all = text.str();
        const std::regex port (R"(\[([^\[\]]*lv2:index[^\[\]]*)\])");
        const std::regex index (R"(lv2:index (\d+))");
        const std::regex symbol (R"re(lv2:symbol "([^"]+)")re");

        for (auto it = std::sregex_iterator (all.begin(), all.end(), port); it != std::sregex_iterator(); ++it)
        {
            const auto block = (*it)[1].str();
            std::smatch i, s;

            if (std::regex_search (block, i, index) && std::regex_search (block, s, symbol))
                ports[s[1].str()] = (uint32_t) std::stoul (i[1].str());
        }
    }

    uint32_t portIndex (const std::string& symbol) const
    {
        const auto found = ports.find (symbol);

        if (found == ports.end())
            fail ("the bundle's description has no port \"" + symbol + "\"");

        return found->second;
    }

    fs::path binary;
    void* library = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    std::map<std::string, uint32_t> ports;
};

//==============================================================================
/** One plug-in instance with its ports connected; run() plays a block of noise through it. */
class Instance
{
public:
    Instance (const Bundle& b, UridMap& map, const fs::path& bundleFolder) : bundle (b)
    {
        const int32_t maxBlockLength = blockLength;
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
        };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &map.feature, &optionsFeature, &boundedBlockLength, nullptr };

        handle = bundle.plugin->instantiate (bundle.plugin, 48000.0, bundleFolder.c_str(), features);

        if (handle == nullptr)
            fail ("the plug-in refused to instantiate");

        sequenceType = map (LV2_ATOM__Sequence);
        chunkType = map (LV2_ATOM__Chunk);

        const char* audio[] { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

        for (int channel = 0; channel < 4; ++channel)
            connect (audio[channel], buffers[channel]);

        connect ("in", &input);
        connect ("out", output);
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        bundle.plugin->activate (handle);
    }

    void run (std::minstd_rand& noise)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (auto& sample : buffers[channel])
                sample = (float) noise() / (float) std::minstd_rand::max() - 0.5f;

        // An empty event sequence in, and the whole capacity offered for the plug-in's events out.
        input = {};
        input.atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
        output[0] = { (uint32_t) sizeof (output) - (uint32_t) sizeof (LV2_Atom), chunkType };
        bundle.plugin->run (handle, blockLength);
    }

    // Hosts deactivate before they free.
    void free()
    {
        bundle.plugin->deactivate (handle);
        bundle.plugin->cleanup (handle);
        handle = nullptr;
    }

    LV2_Handle handle = nullptr;

private:
    void connect (const char* symbol, void* data)
    {
        bundle.plugin->connect_port (handle, bundle.portIndex (symbol), data);
    }

    const Bundle& bundle;
    float buffers[4][blockLength] {};
    LV2_Atom_Sequence input {};
    LV2_Atom output[1024] {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_URID sequenceType = 0, chunkType = 0;
};

//==============================================================================
/** The plug-in's editor of one instance, inside a window of the host's, idled by the UI thread. */
class Editor
{
public:
    Editor (const Bundle& b, UridMap& map, Display* display, const Instance& instance, const fs::path& bundleFolder)
        : bundle (b), x (display)
    {
        window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 800, 400, 0, 0, 0);
        XMapWindow (x, window);
        XFlush (x);

        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance.handle };
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] { &map.feature, &instanceAccess, &parent, &resizeFeature, &idleFeature, nullptr };

        LV2UI_Widget widget = nullptr;
        handle = bundle.ui->instantiate (bundle.ui, bundle.plugin->URI, bundleFolder.c_str(),
                                         [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                         nullptr, &widget, features);

        if (handle == nullptr || widget == nullptr)
            fail ("the plug-in's editor did not open");

        idleInterface = static_cast<const LV2UI_Idle_Interface*> (bundle.ui->extension_data (LV2_UI__idleInterface));

        if (idleInterface == nullptr)
            fail ("the plug-in's editor offers no idle interface");
    }

    ~Editor()
    {
        bundle.ui->cleanup (handle);
        XDestroyWindow (x, window);
        XFlush (x);
    }

    // One turn of the host's UI loop: the editor runs JUCE's pending messages and timers.
    void idle()
    {
        while (XPending (x) > 0)
        {
            XEvent event;
            XNextEvent (x, &event);
        }

        idleInterface->idle (handle);
    }

    // A few turns, at about the pace of a host's UI loop, so that timers come due in between.
    void idleFor (int turns)
    {
        for (int i = 0; i < turns; ++i)
        {
            idle();
            std::this_thread::sleep_for (10ms);
        }
    }

private:
    const Bundle& bundle;
    Display* x;
    Window window = 0;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle, int, int) { return 0; } };
};

//==============================================================================
void playSomeAudio (Instance& instance)
{
    std::minstd_rand noise (1);

    for (int block = 0; block < 64; ++block)
        instance.run (noise);
}

/** Frees the instance on a worker thread while the UI thread, as hosts do, blocks in join(). */
void freeOnAWorkerWhileTheUIThreadWaits (Instance& instance)
{
    std::thread worker ([&] { instance.free(); });
    worker.join();
}

/** Frees the instance on a worker thread while the UI thread keeps idling the open editor. */
void freeOnAWorkerWhileTheEditorIdles (Instance& instance, Editor& editor)
{
    std::atomic<bool> freed { false };
    std::thread worker ([&] { instance.free(); freed = true; });

    while (! freed)
    {
        editor.idle();
        std::this_thread::sleep_for (1ms);
    }

    worker.join();
}

void runRound (Watchdog& watchdog, XDisplay& x, const fs::path& bundleFolder, const std::string& uri, int round)
{
    const auto named = [round] (const std::string& step) { return "round " + std::to_string (round) + ": " + step; };

    UridMap map;
    std::unique_ptr<Bundle> bundle;
    std::unique_ptr<Instance> a, b, c, d;
    std::unique_ptr<Editor> editor;

    watchdog.run (named ("loading the bundle's binary"), [&] { bundle = std::make_unique<Bundle> (bundleFolder, uri); });

    watchdog.run (named ("creating instances A and B on the UI thread, playing audio through B"), [&]
    {
        a = std::make_unique<Instance> (*bundle, map, bundleFolder);
        b = std::make_unique<Instance> (*bundle, map, bundleFolder);
        playSomeAudio (*b);
    });

    watchdog.run (named ("opening A's editor and idling it"), [&]
    {
        editor = std::make_unique<Editor> (*bundle, map, x.display, *a, bundleFolder);
        editor->idleFor (20);
    });

    watchdog.run (named ("freeing B on a worker thread while the UI thread waits for it in join(), A's editor open"),
                  [&] { freeOnAWorkerWhileTheUIThreadWaits (*b); });

    watchdog.run (named ("freeing C on a worker thread while the UI thread idles A's editor"), [&]
    {
        c = std::make_unique<Instance> (*bundle, map, bundleFolder);
        playSomeAudio (*c);
        editor->idleFor (5);
        freeOnAWorkerWhileTheEditorIdles (*c, *editor);
    });

    watchdog.run (named ("freeing D on the UI thread, A's editor open"), [&]
    {
        d = std::make_unique<Instance> (*bundle, map, bundleFolder);
        playSomeAudio (*d);
        editor->idleFor (5);
        d->free();
        editor->idleFor (5);
    });

    watchdog.run (named ("closing A's editor on the UI thread"), [&] { editor.reset(); });

    watchdog.run (named ("freeing A, the last instance, on a worker thread while the UI thread waits in join()"),
                  [&] { freeOnAWorkerWhileTheUIThreadWaits (*a); });

    watchdog.run (named ("unloading the bundle's binary"), [&] { bundle.reset(); });
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <plug-in URI>\n", argv[0]);
        return 2;
    }

    const fs::path bundleFolder = fs::absolute (argv[1]);
    const std::string uri = argv[2];

    XInitThreads();

    // As the GUI toolkits of real hosts do: an X error is reported, not fatal. Without a window
    // manager, the plug-in's window code names atoms no one created, once per idle call: each
    // kind of error is reported once.
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        static std::set<std::pair<int, int>> reported;

        if (reported.emplace (error->error_code, error->request_code).second)
            std::fprintf (stderr, "X error %d on request %d (ignored, as toolkits do)\n",
                          (int) error->error_code, (int) error->request_code);

        return 0;
    });

    XDisplay x;
    Watchdog watchdog;
    watchdog.onTimeout = [&x] { x.kill(); };

    auto started = false;
    watchdog.run ("starting an X display of our own", [&] { started = x.start(); });

    if (! started)
    {
        std::printf ("SKIP: Xvfb is not installed (scripts/install-deps.sh installs it)\n");
        return skipExitCode;
    }

    ::setenv ("DISPLAY", x.displayName.c_str(), 1);

    // The plug-in's data folder: a fresh one, never the machine-wide folder.
    dataFolder = fs::temp_directory_path() / ("orv-lv2-teardown-" + std::to_string (::getpid()));
    fs::create_directories (dataFolder);
    ::setenv ("ORV_REVERB_DATA_DIR", dataFolder.c_str(), 1);

    // The second round loads the binary again after the last instance of the first was freed.
    for (int round = 1; round <= 2; ++round)
        runRound (watchdog, x, bundleFolder, uri, round);

    removeDataFolder();
    std::printf ("every instance was freed, on every thread\n");
    return 0;
}
