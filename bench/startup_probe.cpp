// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of a program, seen from outside as a user sees it: the time from starting the process
// until its window shows on the screen, and the process's peak resident memory at that moment.
// The programs run in turn on the display of $DISPLAY (best a bare Xvfb: no window manager, no
// compositor), each run with a fresh $XDG_RUNTIME_DIR, so that a single-instance guard never
// finds the previous run's lock.
//
// Where that folder lies matters: a lock file there is synced to its file system, which costs
// nothing on tmpfs (a desktop's /run/user/UID) and a disk write elsewhere. Each --runtime
// NAME=FOLDER makes the fresh runtime folders inside FOLDER and measures every program there
// too, its figures named after NAME; without it they go to $TMPDIR or /tmp.
//
// A window has shown when every probe pixel of the program has its colour on the root window.
// Qt paints a window into its backing store and puts the whole of it on the screen at once, so
// one pixel of the background and one of a control tell the first paint. The screen is read with
// 1x1 GetImage requests every millisecond, which costs the X server next to nothing and makes the
// figure precise to about a millisecond. Nothing in the programs is changed for the measurement.
//   startup_probe [--runs N] [--warmup N] [--summary FILE] [--dump DIR] [--runtime NAME=FOLDER]...
//                 NAME PROGRAM X:Y=RRGGBB[,X:Y=RRGGBB...] [NAME PROGRAM PROBES ...]
//                 [--with NAME ARG]... [--then NAME OF X:Y=RRGGBB[,...]]... [--anchor NAME]
//                 [--locate NAME RRGGBB LEFT:TOP:WIDTH:HEIGHT]
// The programs and runtime folders run alternately, one warm-up run each first (font caches, the
// accessibility bus). Every program is compared against the anchor (the last program given,
// unless --anchor names another) in each runtime folder, by the median of the ratios of the two
// programs' runs in one round. --with gives program NAME one more argument; --then names a later
// moment NAME of program OF's runs, when its other probes show too (the editor's findings after
// its window): it is timed from the same start and compared as a program of its own. --dump
// writes a PPM of the screen at each moment of each program's last run, to check the probes
// against. --locate measures nothing: it runs program NAME once and, once its moments have shown,
// prints the first pixel of the colour to show in the rectangle as a probe (X:Y=RRGGBB), for a
// moment whose place depends on fonts and layout.

#include "peak_memory.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::microseconds(1000);
constexpr auto kGiveUp = std::chrono::seconds(20);

struct Probe {
    int x = 0;
    int y = 0;
    std::uint32_t rgb = 0;
};

// The figures of one program in one runtime folder.
struct Series {
    std::vector<double> startupMs;
    std::vector<double> cpuMs;
    std::vector<long> peakKib;
};

// A moment of a run: the first paint, or a later one named by --then.
struct Moment {
    std::string name;
    std::vector<Probe> probes;
    std::vector<Series> series; // one for each runtime folder
};

struct Program {
    std::string path;
    std::vector<std::string> arguments;
    std::vector<Moment> moments; // the first paint first
};

// Where the fresh runtime folders of the runs are made.
struct RuntimeParent {
    std::string name; // empty for the one default folder
    std::string folder;
};

struct Run {
    double startupMs = 0;
    double cpuMs = 0;
    long peakKib = 0;
};

// The program being run, ended with the probe: left behind, it would keep the screen and whatever
// waits on its output.
pid_t running = 0;

[[noreturn]] void fail(const std::string &message)
{
    if (running > 0) {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    }
    std::fprintf(stderr, "startup_probe: %s\n", message.c_str());
    std::exit(1);
}

std::optional<std::vector<Probe>> parseProbes(const std::string &text)
{
    std::vector<Probe> probes;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        Probe probe;
        unsigned rgb = 0;
        char tail = 0;
        if (std::sscanf(item.c_str(), "%d:%d=%6x%c", &probe.x, &probe.y, &rgb, &tail) != 3)
            return std::nullopt;
        probe.rgb = rgb;
        probes.push_back(probe);
    }
    if (probes.empty())
        return std::nullopt;
    return probes;
}

class Screen {
public:
    Screen()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            fail("cannot open the display named by $DISPLAY");
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        m_width = it.data->width_in_pixels;
        m_height = it.data->height_in_pixels;
        // The colour arithmetic below is for the usual 24-bit TrueColor screen in 32-bit pixels,
        // which is what Xvfb and every current X server give.
        if (it.data->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            fail("the screen must be 24 bits deep with least significant byte first");
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // True when every probe shows its colour. The requests go out together, one round trip.
    bool shows(const std::vector<Probe> &probes)
    {
        std::vector<xcb_get_image_cookie_t> cookies;
        cookies.reserve(probes.size());
        for (const Probe &probe : probes)
            cookies.push_back(xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                            std::int16_t(probe.x), std::int16_t(probe.y), 1, 1,
                                            ~0u));
        bool all = true;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
                xcb_get_image_reply(m_connection, cookies[i], nullptr), &std::free);
            if (!reply)
                fail("GetImage failed; is the probe on the screen?");
            const std::uint8_t *bgrx = xcb_get_image_data(reply.get());
            const std::uint32_t rgb =
                std::uint32_t(bgrx[2]) << 16 | std::uint32_t(bgrx[1]) << 8 | std::uint32_t(bgrx[0]);
            all = all && rgb == probes[i].rgb;
        }
        return all;
    }

    // The first pixel of colour `rgb` in a rectangle of the screen, row by row, if any.
    std::optional<Probe> find(std::uint32_t rgb, const Probe &topLeft, int width, int height)
    {
        const Image reply = image(topLeft.x, topLeft.y, width, height);
        const std::uint8_t *bgrx = xcb_get_image_data(reply.get());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t *pixel = bgrx + 4 * (y * width + x);
                const std::uint32_t found = std::uint32_t(pixel[2]) << 16 |
                                            std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[0]);
                if (found == rgb)
                    return Probe{topLeft.x + x, topLeft.y + y, rgb};
            }
        }
        return std::nullopt;
    }

    // The whole screen as a binary PPM.
    void dump(const std::string &path)
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << m_width << ' ' << m_height << "\n255\n";
        // Row by row keeps each reply well below the server's request size limit.
        for (int y = 0; y < m_height; ++y) {
            const Image reply = image(0, y, m_width, 1);
            const std::uint8_t *bgrx = xcb_get_image_data(reply.get());
            for (int x = 0; x < m_width; ++x) {
                const char rgb[3] = {char(bgrx[4 * x + 2]), char(bgrx[4 * x + 1]),
                                     char(bgrx[4 * x])};
                out.write(rgb, 3);
            }
        }
        if (!out)
            fail("cannot write " + path);
    }

private:
    using Image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;

    // A rectangle of the screen in 32-bit pixels, blue first.
    Image image(int x, int y, int width, int height)
    {
        Image reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                              std::int16_t(x), std::int16_t(y),
                                              std::uint16_t(width), std::uint16_t(height), ~0u),
                                nullptr),
            &std::free);
        if (!reply)
            fail("GetImage failed; is the rectangle on the screen?");
        return reply;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
};

// The CPU time of all threads of a running process in milliseconds, from the scheduler's own
// nanosecond count: unlike the start-up time, it hardly moves with the machine's other load, so it
// tells apart what the program does from what it waits for.
double cpuTimeMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR *dir = ::opendir(tasks.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + '/' + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (schedstat >> onCpu)
                ns += onCpu;
        }
        ::closedir(dir);
    }
    return ns / 1e6;
}

void removeTree(const std::string &path)
{
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + '/' + name;
            struct stat info {};
            if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                removeTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// The kind of file system that holds `folder`, as the figures' readers know it.
std::string fileSystemOf(const std::string &folder)
{
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        fail("cannot look at " + folder + ": " + std::strerror(errno));
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994:
        return "tmpfs";
    case 0xef53:
        return "ext2/3/4";
    case 0x9123683e:
        return "btrfs";
    case 0x58465342:
        return "xfs";
    case 0x794c7630:
        return "overlayfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
        return hex;
    }
    }
}

// A colour to look for in a rectangle once a run's moments have shown (--locate).
struct Search {
    std::uint32_t rgb = 0;
    Probe topLeft;
    int width = 0;
    int height = 0;
    std::optional<Probe> found;
};

// One run of `program`, a Run for each of its moments. Each moment's screen goes to
// `dumpDir`/MOMENT`dumpSuffix`.ppm when `dumpDir` is given.
std::vector<Run> runOnce(Screen &screen, const Program &program, const RuntimeParent &parent,
                         const std::string &dumpDir, const std::string &dumpSuffix,
                         Search *search = nullptr)
{
    const std::string &name = program.moments.front().name;
    // Only the first paint's probes: a later moment waits for them too, so its own may match the
    // screen before the window is there (the black of a text on a black root).
    if (screen.shows(program.moments.front().probes))
        fail("the probes of " + name +
             " show before it starts: is the screen in use, or are they the screen's own "
             "colours?");

    // mkdtemp makes it 0700, as a runtime folder must be.
    std::string runtimeTemplate = parent.folder + "/ormik-startup-XXXXXX";
    if (!::mkdtemp(runtimeTemplate.data()))
        fail("mkdtemp in " + parent.folder + ": " + std::strerror(errno));
    const std::string runtime = runtimeTemplate;

    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            envStrings.emplace_back(*e);
    }
    envStrings.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program.path};
    argStrings.insert(argStrings.end(), program.arguments.begin(), program.arguments.end());
    std::vector<char *> argv;
    for (std::string &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string &path = program.path;

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (const int error =
            ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()))
        fail("cannot start " + program.path + ": " + std::strerror(error));
    running = pid;

    std::vector<Run> runs;
    // A later moment also waits for the probes of the first paint, so that it cannot be taken
    // for one before the window is whole.
    std::vector<Probe> probes;
    for (const Moment &moment : program.moments) {
        probes.insert(probes.end(), moment.probes.begin(), moment.probes.end());
        Run run;
        for (;;) {
            const Clock::time_point polled = Clock::now();
            if (screen.shows(probes)) {
                run.peakKib =
                    long(peakResidentKib(("/proc/" + std::to_string(pid) + "/status").c_str()));
                run.cpuMs = cpuTimeMs(pid);
                run.startupMs = std::chrono::duration<double, std::milli>(polled - start).count();
                break;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                running = 0;
                fail(name + " ended before " + moment.name + " showed");
            }
            if (polled - start > kGiveUp)
                fail(moment.name + " did not show in 20 s");
            std::this_thread::sleep_for(kPollInterval);
        }
        if (!dumpDir.empty())
            screen.dump(dumpDir + '/' + moment.name + dumpSuffix + ".ppm");
        runs.push_back(run);
    }
    // Looked for less often than the probes: the run is not timed any more.
    while (search && !search->found) {
        search->found = screen.find(search->rgb, search->topLeft, search->width, search->height);
        if (Clock::now() - start > kGiveUp)
            fail("no pixel of the colour looked for showed in 20 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    running = 0;
    removeTree(runtime);
    // The server takes the window down once it sees the connection close; the next run must
    // start on a clear screen.
    const Clock::time_point killed = Clock::now();
    while (screen.shows(program.moments.front().probes)) {
        if (Clock::now() - killed > std::chrono::seconds(5))
            fail("the window of " + name + " stays on the screen after its end");
        std::this_thread::sleep_for(kPollInterval);
    }
    return runs;
}

template <typename T> double median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

// The median of the ratios of the two programs' runs in the same round. The machine's speed
// drifts between rounds (other work on a shared machine), and a ratio of two runs taken one right
// after the other leaves the drift out, where a ratio of the two medians does not.
template <typename T> double pairedRatio(const std::vector<T> &first, const std::vector<T> &second)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i)
        ratios.push_back(double(first[i]) / double(second[i]));
    return median(ratios);
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    int warmup = 1;
    std::string summaryPath;
    std::string dumpDir;
    std::string anchorName;
    std::string locateName;
    Search search;
    std::vector<RuntimeParent> parents;
    std::vector<Program> programs;
    const auto programNamed = [&programs](const std::string &name) -> Program & {
        for (Program &program : programs) {
            if (program.moments.front().name == name)
                return program;
        }
        fail("no program named " + name + " before this option");
    };
    const auto probesOf = [](const std::string &text) {
        const auto probes = parseProbes(text);
        if (!probes)
            fail("bad probes: " + text);
        return *probes;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--warmup" && hasValue) {
            warmup = std::atoi(argv[++i]);
        } else if (arg == "--summary" && hasValue) {
            summaryPath = argv[++i];
        } else if (arg == "--dump" && hasValue) {
            dumpDir = argv[++i];
        } else if (arg == "--locate" && i + 3 < argc) {
            locateName = argv[i + 1];
            unsigned rgb = 0;
            char tail = 0;
            if (std::sscanf(argv[i + 2], "%6x%c", &rgb, &tail) != 1 ||
                std::sscanf(argv[i + 3], "%d:%d:%d:%d%c", &search.topLeft.x, &search.topLeft.y,
                            &search.width, &search.height, &tail) != 4 ||
                search.width < 1 || search.height < 1)
                fail("--locate wants NAME RRGGBB LEFT:TOP:WIDTH:HEIGHT");
            search.rgb = rgb;
            i += 3;
        } else if (arg == "--anchor" && hasValue) {
            anchorName = argv[++i];
        } else if (arg == "--with" && i + 2 < argc) {
            Program &program = programNamed(argv[i + 1]);
            program.arguments.emplace_back(argv[i + 2]);
            i += 2;
        } else if (arg == "--then" && i + 3 < argc) {
            Program &program = programNamed(argv[i + 2]);
            program.moments.push_back({argv[i + 1], probesOf(argv[i + 3]), {}});
            i += 3;
        } else if (arg == "--runtime" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t equals = value.find('=');
            if (equals == 0 || equals == std::string::npos || equals + 1 == value.size())
                fail("--runtime wants NAME=FOLDER, not " + value);
            parents.push_back({value.substr(0, equals), value.substr(equals + 1)});
        } else if (i + 2 < argc && arg.rfind("--", 0) != 0) {
            Program program;
            program.path = argv[i + 1];
            program.moments.push_back({arg, probesOf(argv[i + 2]), {}});
            programs.push_back(std::move(program));
            i += 2;
        } else {
            std::fprintf(stderr, "usage: startup_probe [--runs N] [--warmup N] [--summary FILE] "
                                 "[--dump DIR] [--runtime NAME=FOLDER]... "
                                 "NAME PROGRAM X:Y=RRGGBB[,...] ... [--with NAME ARG]... "
                                 "[--then NAME OF X:Y=RRGGBB[,...]]... [--anchor NAME]\n");
            return 2;
        }
    }
    if (programs.empty() || runs < 1 || warmup < 0)
        fail("needs at least one program and --runs of 1 or more");
    if (parents.empty()) {
        const char *tmpdir = std::getenv("TMPDIR");
        parents.push_back({"", tmpdir && *tmpdir ? tmpdir : "/tmp"});
    }
    for (const RuntimeParent &parent : parents) {
        if (!locateName.empty())
            break;
        std::printf("runtime folders%s%s in %s (%s)\n", parent.name.empty() ? "" : " ",
                    parent.name.c_str(), parent.folder.c_str(),
                    fileSystemOf(parent.folder).c_str());
    }
    for (Program &program : programs) {
        for (Moment &moment : program.moments)
            moment.series.resize(parents.size());
    }
    const Moment *anchor = nullptr;
    if (programs.size() > 1)
        anchor = anchorName.empty() ? &programs.back().moments.front()
                                    : &programNamed(anchorName).moments.front();

    Screen screen;
    if (!locateName.empty()) {
        runOnce(screen, programNamed(locateName), parents.front(), dumpDir, "", &search);
        std::printf("%d:%d=%06x\n", search.found->x, search.found->y, unsigned(search.rgb));
        return 0;
    }
    for (int round = 0; round < warmup + runs; ++round) {
        // Every other round runs the programs in reverse order, so that none always follows
        // another's teardown; the runtime folders take turns the same way.
        std::vector<std::pair<Program *, std::size_t>> order;
        for (std::size_t parent = 0; parent < parents.size(); ++parent) {
            for (Program &program : programs)
                order.emplace_back(&program, parent);
        }
        if (round % 2)
            std::reverse(order.begin(), order.end());
        for (const auto &[each, parent] : order) {
            Program &program = *each;
            const RuntimeParent &where = parents[parent];
            const bool last = round == warmup + runs - 1;
            const std::string suffix = where.name.empty() ? "" : "-" + where.name;
            const std::vector<Run> moments =
                runOnce(screen, program, where, last ? dumpDir : std::string(), suffix);
            for (std::size_t m = 0; m < moments.size(); ++m) {
                Moment &moment = program.moments[m];
                const Run &run = moments[m];
                const std::string label =
                    where.name.empty() ? moment.name : moment.name + " (" + where.name + ")";
                std::fprintf(stderr, "%s run %d%s: %.1f ms (CPU %.1f ms), peak %ld KiB\n",
                             label.c_str(), round + 1, round < warmup ? " (warm-up)" : "",
                             run.startupMs, run.cpuMs, run.peakKib);
                if (round < warmup)
                    continue;
                Series &series = moment.series[parent];
                series.startupMs.push_back(run.startupMs);
                series.cpuMs.push_back(run.cpuMs);
                series.peakKib.push_back(run.peakKib);
            }
        }
    }

    std::ostringstream summary;
    summary.setf(std::ios::fixed);
    for (std::size_t parent = 0; parent < parents.size(); ++parent) {
        const std::string &where = parents[parent].name;
        // Figures of the default folder keep their plain names.
        const std::string key = where.empty() ? "startup_" : "startup_" + where + "_";
        const std::string in = where.empty() ? "" : " (" + where + ")";
        for (const Program &program : programs) {
            for (const Moment &moment : program.moments) {
                const Series &series = moment.series[parent];
                const double ms = median(series.startupMs);
                const double kib = median(series.peakKib);
                const double cpu = median(series.cpuMs);
                std::printf("%s%s: start-up %.1f ms (fastest %.1f, slowest %.1f), CPU %.1f ms, "
                            "peak %.0f KiB, medians of %d runs\n",
                            moment.name.c_str(), in.c_str(), ms,
                            *std::min_element(series.startupMs.begin(), series.startupMs.end()),
                            *std::max_element(series.startupMs.begin(), series.startupMs.end()),
                            cpu, kib, runs);
                summary.precision(1);
                summary << key << moment.name << "_ms=" << ms << '\n'
                        << key << moment.name << "_cpu_ms=" << cpu << '\n'
                        << key << moment.name << "_peak_kib=" << kib << '\n';
                if (!anchor || &moment == anchor)
                    continue;
                const Series &base = anchor->series[parent];
                const double timeRatio = pairedRatio(series.startupMs, base.startupMs);
                const double memoryRatio = pairedRatio(series.peakKib, base.peakKib);
                const double cpuRatio = pairedRatio(series.cpuMs, base.cpuMs);
                std::printf("%s against %s%s: start-up %.3f times, CPU %.3f times, peak memory "
                            "%.3f times\n",
                            moment.name.c_str(), anchor->name.c_str(), in.c_str(), timeRatio,
                            cpuRatio, memoryRatio);
                summary.precision(3);
                summary << key << moment.name << "_time_ratio=" << timeRatio << '\n'
                        << key << moment.name << "_cpu_ratio=" << cpuRatio << '\n'
                        << key << moment.name << "_memory_ratio=" << memoryRatio << '\n';
            }
        }
    }
    if (!summaryPath.empty()) {
        std::ofstream out(summaryPath);
        out << summary.str();
        if (!out)
            fail("cannot write " + summaryPath);
    }
    return 0;
}
