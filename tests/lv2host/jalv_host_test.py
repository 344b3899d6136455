#!/usr/bin/env python3
"""The built LV2 bundle in jalv, a host no one here wrote, on a JACK server of its own.

  jalv_host_test.py sound  <bundle folder> <plug-in URI>
      Plays a noise burst through console jalv (all wet, long decay, set with -c at start-up)
      and records it with jack-tools: the sound must be finite, must ring on after the burst
      and must hold none of the dry signal. jalv.gtk3 then saves the plug-in's state through
      its "Save State" dialog, and a new console jalv, started from that folder with none of
      those values, must sound the same.

  jalv_host_test.py editor <bundle folder> <plug-in URI>
      Opens the plug-in's own editor in jalv.gtk3 five times under a window manager and closes
      it with the window's close button: the host must stay up each time and quit cleanly,
      without an X error.

Everything runs in a temporary folder: HOME (whose .lv2 links the bundle) and the plug-in's
data folder; the JACK server and the X display have names of their own, so parallel runs never
meet. Each process started here is ended by its id, and the test stops itself at a deadline.
Exits with 77 (a skip) only when a host or tool is not installed.
"""

import array
import ctypes
import ctypes.util
import math
import mmap
import os
import random
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

SKIP = 77
DEADLINE_SECONDS = 150
RATE = 48000
PERIOD = 256
WINDOW_TITLE = "Tavrine Orv Reverb"

# Controls given at start-up: all wet, a long decay, a short pre-delay. jalv names the
# plug-in's parameters after their URIs; the values are normalised 0..1.
WET_CONTROLS = {"orv_reverb_mix": 1.0, "orv_reverb_size": 0.9, "orv_reverb_predelay": 0.1}

# The test signal: silence long enough to wire the player up on a loaded machine, a burst of
# noise, and silence longer than the player's ring buffer (jack-play quits once it has read its
# file, dropping what is still in the ring).
LEAD_SECONDS = 3.0
BURST_SECONDS = 0.1
TRAIL_SECONDS = 1.0
PLAYER_RING_FRAMES = 16384
TAIL_SECONDS = 1.7  # the part after the burst that the checks look at
# The recorder's ring holds the whole take: its default (4096 frames, 85 ms) overflowed when a
# loaded machine held up its disk thread, and it then quits.
RECORDER_RING_FRAMES = 8 * RATE

# A client lists its ports before the server counts it as active, and until then the server
# refuses to connect them: connecting is tried again until it holds, up to this long.
CONNECT_SECONDS = 20
# The host's window: a close is sent again this often while the window is still shown and the
# host has not begun to quit; the host must have ended this long after the first.
CLOSE_AGAIN_SECONDS = 3
QUIT_SECONDS = 15


class Failure(Exception):
    pass


deadline = time.monotonic() + DEADLINE_SECONDS


def remaining():
    return deadline - time.monotonic()


def wait_until(condition, what, limit=20.0):
    """Polls until condition() is true; fails after limit seconds or at the test's deadline."""
    end = min(time.monotonic() + limit, deadline)
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def control_options(controls):
    return [option for symbol, value in (controls or {}).items() for option in ("-c", f"{symbol}={value}")]


# ----------------------------------------------------------------------------------------------
# Processes: every one started here is remembered and ended by its id.

_libc = ctypes.CDLL(None, use_errno=True)
_libc.semop.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t]
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Should CTest kill this script outright, its children do not outlive it.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Processes:
    def __init__(self, env, logs):
        self.env = env
        self.logs = logs
        self.running = []

    def start(self, name, args, stdin=subprocess.DEVNULL, extra_env=None, pass_fds=()):
        env = dict(self.env)
        env.update(extra_env or {})
        log = open(os.path.join(self.logs, f"{name}-{len(self.running)}.log"), "w+b")
        process = subprocess.Popen(args, stdin=stdin, stdout=log, stderr=subprocess.STDOUT, env=env,
                                   pass_fds=pass_fds, preexec_fn=_die_with_parent)
        process.name, process.log, process.started = name, log, time.monotonic()
        self.running.append(process)
        return process

    @staticmethod
    def output(process):
        process.log.flush()
        process.log.seek(0)
        return process.log.read().decode(errors="replace")

    def finish(self, process, limit):
        """Waits for a process to end by itself; fails when it does not."""
        try:
            process.wait(timeout=max(0.1, min(limit, remaining())))
        except subprocess.TimeoutExpired:
            raise Failure(f"{process.name} did not end within {limit} s")
        return process.returncode

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        process.log.close()

    def stop_all(self):
        for process in reversed(self.running):
            self.stop(process)
        self.running.clear()


def run(env, args, limit=10.0):
    """A short tool run (xdotool, wmctrl): its output, or None when it failed."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True,
                              timeout=max(0.1, min(limit, remaining())), preexec_fn=_die_with_parent)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(args)} did not end within {limit} s")
    return done.stdout if done.returncode == 0 else None


# ----------------------------------------------------------------------------------------------
# Sound files

def write_test_signal(path):
    """16-bit stereo: silence, a burst of independent noise per side, silence. Returns the
    burst's samples per side as the player sends them."""
    rng = random.Random(12)
    lead, burst = int(LEAD_SECONDS * RATE), int(BURST_SECONDS * RATE)
    frames = array.array("h", [0] * (2 * lead))
    frames.extend(int(rng.uniform(-0.3, 0.3) * 32767) for _ in range(2 * burst))
    frames.extend([0] * (2 * int(TRAIL_SECONDS * RATE)))
    with wave.open(path, "wb") as file:
        file.setnchannels(2)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(frames.tobytes())
    start = 2 * lead
    return [[x / 32768 for x in frames[start + side:start + 2 * burst:2]] for side in (0, 1)]


def read_float_wav(path):
    """jack-record writes 32-bit float WAV, which Python's wave module does not read."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure(f"{path} is not a WAV file")
    channels, samples, position = None, None, 12
    while position + 8 <= len(data):
        tag, size = struct.unpack_from("<4sI", data, position)
        body = data[position + 8:position + 8 + size]
        if tag == b"fmt ":
            channels, bits = struct.unpack_from("<H", body, 2)[0], struct.unpack_from("<H", body, 14)[0]
            if bits != 32:
                raise Failure(f"{path}: expected 32-bit float samples, found {bits}-bit")
        elif tag == b"data":
            samples = array.array("f")
            samples.frombytes(body[:len(body) // 4 * 4])
        position += 8 + size + (size & 1)
    if channels is None or samples is None:
        raise Failure(f"{path} has no format or no data")
    return [samples[c::channels] for c in range(channels)]


# ----------------------------------------------------------------------------------------------
# JACK, through libjack: one client of our own lists and connects ports. (Running jack_lsp or
# jack_connect for each look opens a client each time, which a loaded server was seen to keep
# waiting for seconds, or to refuse.)

class JackClient:
    NO_START_SERVER, SERVER_NAME = 0x01, 0x04

    def __init__(self, lib, handle):
        self.lib, self.handle = lib, handle

    @classmethod
    def open(cls, server):
        lib = ctypes.CDLL(ctypes.util.find_library("jack") or "libjack.so.0")
        lib.jack_client_open.restype = ctypes.c_void_p
        lib.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.c_char_p]
        lib.jack_get_ports.restype = ctypes.POINTER(ctypes.c_char_p)
        lib.jack_get_ports.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong]
        lib.jack_free.argtypes = [ctypes.c_void_p]
        lib.jack_connect.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
        lib.jack_port_by_name.restype = ctypes.c_void_p
        lib.jack_port_by_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.jack_port_connected_to.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.jack_client_close.argtypes = [ctypes.c_void_p]
        status = ctypes.c_int(0)
        handle = lib.jack_client_open(b"orv-test", cls.NO_START_SERVER | cls.SERVER_NAME, ctypes.byref(status),
                                      server.encode())
        return cls(lib, handle) if handle else None

    def ports(self):
        names = self.lib.jack_get_ports(self.handle, None, None, 0)
        if not names:
            return set()
        found = set()
        for name in names:
            if name is None:
                break
            found.add(name.decode())
        self.lib.jack_free(names)
        return found

    def connect(self, source, destination):
        """True once the two ports are connected, by this call or an earlier one."""
        if self.lib.jack_connect(self.handle, source.encode(), destination.encode()) == 0:
            return True
        port = self.lib.jack_port_by_name(self.handle, source.encode())
        return bool(port) and self.lib.jack_port_connected_to(port, destination.encode()) != 0

    def close(self):
        self.lib.jack_client_close(self.handle)
        self.handle = None


# JACK keeps the machine's eight server places in a shared registry, and a server that is killed
# keeps its place for ever: JACK frees a dead server's place only for a new server of the same
# name, and ours never repeat. Places of this test's dead servers (killed at a deadline, or by
# CTest) are freed here, as JACK itself would free them, under the registry's own lock.

SERVER_PREFIX = "orv-test-"


class _SemaphoreOperation(ctypes.Structure):
    _fields_ = [("number", ctypes.c_ushort), ("operation", ctypes.c_short), ("flags", ctypes.c_short)]


def free_dead_test_servers():
    registry_key, places, place_size, first_place = 0x282929, 8, 264, 24
    path = "/dev/shm/jack-shm-registry"
    lock = _libc.semget(registry_key, 0, 0)
    if lock < 0 or not os.path.exists(path):
        return

    def lock_operation(value):
        undo, no_wait = 0x1000, 0x800
        operation = _SemaphoreOperation(0, value, undo | no_wait)
        return _libc.semop(lock, ctypes.byref(operation), 1) == 0

    try:
        wait_until(lambda: lock_operation(-1), "the JACK registry's lock", limit=5)
    except Failure:
        return
    try:
        with open(path, "r+b") as file, mmap.mmap(file.fileno(), first_place + places * place_size) as registry:
            # The magic number and the header's length say the layout is the one read here.
            if registry[:4] != b"KCAJ" or struct.unpack_from("<i", registry, 16)[0] != first_place + places * place_size:
                return
            for place in range(first_place, first_place + places * place_size, place_size):
                pid = struct.unpack_from("<i", registry, place)[0]
                name = bytes(registry[place + 4:place + place_size]).split(b"\0")[0]
                if pid > 0 and f":{SERVER_PREFIX}".encode() in name and not process_exists(pid):
                    registry[place:place + place_size] = bytes(place_size)
    finally:
        lock_operation(1)


def new_server_name():
    return f"{SERVER_PREFIX}{os.getpid()}-{random.getrandbits(32):08x}"


def process_exists(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


# ----------------------------------------------------------------------------------------------
# The set-up: temporary HOME, data folder, JACK server, X display

class Rig:
    def __init__(self, bundle, uri, root):
        self.bundle, self.uri, self.root = bundle, uri, root
        home = os.path.join(root, "home")
        os.makedirs(os.path.join(home, ".lv2"))
        os.symlink(os.path.abspath(bundle), os.path.join(home, ".lv2", os.path.basename(bundle.rstrip("/"))))
        os.makedirs(os.path.join(root, "data"))
        self.logs = os.path.join(root, "logs")
        os.makedirs(self.logs)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("JACK_", "LV2_", "DISPLAY"))}
        env.update({
            "HOME": home,
            "LV2_PATH": os.path.join(home, ".lv2"),  # only this bundle, never an installed copy
            "ORV_REVERB_DATA_DIR": os.path.join(root, "data"),
            "JACK_DEFAULT_SERVER": new_server_name(),
            "JACK_NO_START_SERVER": "1",
            "GSETTINGS_BACKEND": "memory",  # the GTK host's dialogs need no desktop session
            "NO_AT_BRIDGE": "1",
        })
        self.env = env
        self.processes = Processes(env, self.logs)
        self.jack = None
        self.window_manager = None

    def close(self):
        """Ends everything started here."""
        self.leave_jack()
        self.processes.stop_all()
        self.remove_jack_leftovers()

    def leave_jack(self):
        """Our own JACK client leaves while the server still runs (leaving a server that has
        gone was seen to hang); a server wedged by a host stopped half-way through leaving never
        answers, so the client gets a few seconds in a thread of its own."""
        if self.jack:
            leaving = threading.Thread(target=self.jack.close, daemon=True)
            leaving.start()
            leaving.join(timeout=5)
            self.jack = None

    def restart_jack(self):
        """A fresh JACK server under a new name, in place of one that refused a host."""
        self.leave_jack()
        self.processes.stop(self.jackd)
        self.remove_jack_leftovers()
        self.env["JACK_DEFAULT_SERVER"] = new_server_name()
        self.start_jack()

    def remove_jack_leftovers(self):
        """A JACK server that had to be killed leaves its socket and semaphores behind; they
        carry this run's server name, so they are ours to remove."""
        name = self.env["JACK_DEFAULT_SERVER"]
        shm = "/dev/shm"
        for entry in os.listdir(shm) if os.path.isdir(shm) else []:
            if f"_{name}_" in entry:
                try:
                    os.remove(os.path.join(shm, entry))
                except OSError:
                    pass

    def ports(self):
        return self.jack.ports() if self.jack else set()

    def start_client(self, name, args, ports, **options):
        """Starts a JACK client and waits for its ports (ports(process) names them); a client
        that ends before they show, as one that could not open now and then does, is started
        again (with args(), when args is a function)."""
        for _ in range(3):
            process = self.processes.start(name, args() if callable(args) else args, **options)
            wait_until(lambda: process.poll() is not None or set(ports(process)) <= self.ports(),
                       f"{name}'s ports")
            if process.poll() is None:
                return process
        raise Failure(f"{name} ended with {process.returncode}:\n{Processes.output(process)}")

    def connect(self, source, destination):
        wait_until(lambda: self.jack.connect(source, destination), f"{source} to connect to {destination}",
                   limit=CONNECT_SECONDS)

    def start_jack(self):
        # Synchronous mode with a generous client time-out: on a loaded machine a late client
        # delays the cycle instead of losing it, so every run hears the same samples.
        # A machine runs at most eight JACK servers at once; when they are all taken by other
        # runs, this one waits for a place (and frees those of dead ones).
        def started():
            if self.jackd.poll() is None:
                self.jack = self.jack or JackClient.open(self.env["JACK_DEFAULT_SERVER"])
                return "system:playback_1" in self.ports()
            if "Too many servers" not in Processes.output(self.jackd):
                raise Failure(f"jackd ended with {self.jackd.returncode}:\n{Processes.output(self.jackd)}")
            if time.monotonic() - self.jackd.started > 0.5:
                free_dead_test_servers()
                self.jackd = self.processes.start("jackd", command)
            return False

        command = ["jackd", "--no-realtime", "--sync", "--timeout", "3000",
                   "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)]
        free_dead_test_servers()
        self.jackd = self.processes.start("jackd", command)
        wait_until(started, "the JACK server", limit=60)

    def start_display(self):
        """Xvfb on a display number drawn from a wide range. Its lock file, which names the
        server's process, makes the number ours (Xvfb -displayfd writes no lock file, and two
        servers started at once that way were seen to take the same number)."""
        for _ in range(10):
            number = random.randrange(100, 30000)
            # -noreset: an X server otherwise starts afresh whenever its last client leaves,
            # and refuses the next one meanwhile (each xdotool call here is such a client).
            xvfb = self.processes.start("Xvfb", ["Xvfb", f":{number}", "-noreset", "-nolisten", "tcp",
                                                 "-screen", "0", "1280x1024x24"])
            self.env["DISPLAY"] = f":{number}"
            lock = f"/tmp/.X{number}-lock"

            def ours():
                if xvfb.poll() is not None:
                    return "taken"
                try:
                    with open(lock) as file:
                        owner = int(file.read().strip() or 0)
                except (OSError, ValueError):
                    return None
                return owner == xvfb.pid and self.xdotool("getdisplaygeometry") is not None

            if wait_until(ours, f"the X display :{number} to answer") is True:
                return
        raise Failure("found no free X display number")

    def xdotool(self, *args):
        return run(self.env, ["xdotool", *args])

    def shown_windows(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
        return found.split() if found else []

    def find_window(self, title):
        """A window with this title once it is shown, and managed when a window manager runs.
        A host names its window before it maps it (with our editor inside, seconds before on a
        loaded machine): until then focusing it fails, keys are lost and a window manager drops
        a close for a window it does not manage yet."""
        windows = self.shown_windows(title)
        if windows and self.window_manager:
            listed = run(self.env, ["wmctrl", "-l"]) or ""
            managed = {int(line.split()[0], 16) for line in listed.splitlines() if line.strip()}
            windows = [window for window in windows if int(window) in managed]
        return windows[0] if windows else None

    # ------------------------------------------------------------------------------------------
    def start_jalv(self, controls=None, load=None):
        # The plug-in's parameters are LV2 patch properties, not control ports. Console jalv
        # hands property changes (its -c values among them) to the plug-in only while it
        # believes a UI is shown; -s makes it believe so (our UI is not one it can show).
        options = ["-s", *control_options(controls)] + (["-l", load] if load else [])
        # Console jalv reads commands until its input ends, so the pipe stays open while it runs.
        return self.start_host("jalv", "-n", options, ["audio_in_1", "audio_out_2"], stdin=subprocess.PIPE)

    def start_host(self, program, name_option, options, ports, **popen_options):
        """Starts jalv or jalv.gtk3 under a JACK name of its own. A loaded server now and then
        refuses a host (its reply comes after the host has given up), and the next host it took
        in then hung on quitting ("JackLinuxFutex::Signal name = already deallocated"): a host
        is started again on a fresh server. No other client but ours runs when a host starts."""
        names = []

        def command():
            if names:
                self.restart_jack()
            names.append(self.next_client_name())
            return [program, name_option, names[-1], "-x", *options, self.uri]

        host = self.start_client(program, command, lambda _: [f"{names[-1]}:{port}" for port in ports], **popen_options)
        host.client = names[-1]
        return host

    def next_client_name(self):
        # Each host instance has a JACK name of its own: a server under load may still hold
        # the name of an instance that has just quit.
        self.clients = getattr(self, "clients", 0) + 1
        return f"orv-{self.clients}"

    def quit_console_jalv(self, jalv):
        jalv.stdin.close()
        code = self.processes.finish(jalv, 10)
        if code != 0:
            raise Failure(f"jalv ended with {code}:\n{Processes.output(jalv)}")

    def start_jalv_gtk(self, controls=None):
        host = self.start_host("jalv.gtk3", "--jack-name", control_options(controls), ["audio_out_2"])
        window = wait_until(lambda: host.poll() is None and self.find_window(WINDOW_TITLE)
                            or self._host_gone(host), "jalv.gtk3's window")
        self.xdotool("windowfocus", "--sync", window)
        return host, window

    def _host_gone(self, host):
        if host.poll() is not None:
            raise Failure(f"jalv.gtk3 ended with {host.returncode} before its window showed:\n"
                          f"{Processes.output(host)}")
        return None

    def start_window_manager(self):
        # Openbox answers before it takes windows in, and a window mapped meanwhile is never
        # managed; it runs its --startup command once it does.
        ready = os.path.join(self.root, "window-manager-ready")
        self.window_manager = self.processes.start("openbox", ["openbox", "--startup", f"touch {shlex.quote(ready)}"])
        wait_until(lambda: os.path.exists(ready), "the window manager")

    def quit_jalv_gtk(self, host, window, from_title_bar=False):
        """Closes the host's window, with the window manager's close button or from the host's
        menu (Ctrl+Q), and checks that the host went down cleanly. Should a close go astray,
        it is sent again while the window is still shown and the host has not begun to quit;
        a host that has begun must end by itself, and every host within QUIT_SECONDS."""
        if host.poll() is not None:
            raise Failure(f"jalv.gtk3 went down with {host.returncode}:\n{Processes.output(host)}")

        def close():
            if from_title_bar:
                return run(self.env, ["wmctrl", "-i", "-c", window]) is not None
            # X gives a key to the window under the pointer when that lies inside the focused
            # one: over the editor, Ctrl+Q would go to the plug-in, not to the host's menu.
            self.xdotool("mousemove", "--window", window, "0", "0")
            self.xdotool("windowfocus", "--sync", window)
            return self.xdotool("key", "--clearmodifiers", "ctrl+q") is not None

        def began_to_quit():
            # jalv.gtk3 takes its window down, then writes "Exiting..." and frees the plug-in.
            return "Exiting..." in Processes.output(host) or window not in self.shown_windows(WINDOW_TITLE)

        if not close():
            raise Failure("could not close jalv.gtk3's window")
        first = time.monotonic()
        end, sent = min(first + QUIT_SECONDS, deadline), 1
        while host.poll() is None:
            now = time.monotonic()
            if now > end:
                state = "it had begun to quit" if began_to_quit() else "its window is still shown"
                raise Failure(f"jalv.gtk3 did not end within {QUIT_SECONDS} s of the first close "
                              f"({state}; closes sent: {sent})")
            if now >= first + sent * CLOSE_AGAIN_SECONDS and not began_to_quit():
                close()
                sent += 1
            time.sleep(0.1)
        if sent > 1:
            print(f"jalv.gtk3 quit after the close was sent {sent} times")
        code = host.returncode
        output = Processes.output(host)
        if code != 0 or "BadWindow" in output or "X Window System error" in output:
            raise Failure(f"jalv.gtk3 ended with {code}:\n{output}")
        return output

    def save_state_from_gtk(self, window, folder):
        """Ctrl+S opens jalv.gtk3's "Save State" folder dialog. The typed path is confirmed with
        Return, once more when the first only took the path's completion."""
        dialog = None
        for attempt in range(1, 7):
            # As for Ctrl+Q: the pointer off the editor, so the key reaches the host's menu.
            # Should the key still go astray, it is pressed again.
            self.xdotool("mousemove", "--window", window, "0", "0")
            self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", "--clearmodifiers", "ctrl+s")
            try:
                dialog = wait_until(lambda: self.find_window("Save State"), "the Save State dialog",
                                    limit=5 * attempt)
                if attempt > 1:
                    print(f"the Save State dialog opened after Ctrl+S was pressed {attempt} times")
                break
            except Failure:
                if attempt == 6 or remaining() <= 0:
                    raise
        self.xdotool("windowfocus", "--sync", dialog)
        self.xdotool("type", "--delay", "5", folder)
        state = os.path.join(folder, "state.ttl")
        for _ in range(3):
            self.xdotool("key", "Return")
            try:
                wait_until(lambda: os.path.exists(state), "jalv.gtk3 to save the state", limit=3)
                break
            except Failure:
                if self.find_window("Save State") is None:
                    raise
        wait_until(lambda: os.path.exists(state), "jalv.gtk3 to save the state")
        wait_until(lambda: self.find_window("Save State") is None, "the Save State dialog to close")

    # ------------------------------------------------------------------------------------------
    def record_burst(self, jalv, signal_file, burst, name):
        """Plays the test signal into the plug-in and records, in one JACK cycle order, the
        plug-in's two outputs (channels 0, 1) and the player's two outputs (channels 2, 3)."""
        path = os.path.join(self.root, f"{name}.wav")
        recorder = self.start_client("jack-record", ["jack-record", "-b", str(RECORDER_RING_FRAMES), "-n", "4", path],
                                     lambda p: [f"jack-record-{p.pid}:in_{i}" for i in range(1, 5)])
        rec = f"jack-record-{recorder.pid}"
        self.connect(f"{jalv.client}:audio_out_1", f"{rec}:in_1")
        self.connect(f"{jalv.client}:audio_out_2", f"{rec}:in_2")
        player = self.start_client("jack-play", ["jack-play", "-b", str(PLAYER_RING_FRAMES), "-c", "3", signal_file],
                                   lambda p: [f"jack-play-{p.pid}:out_1", f"jack-play-{p.pid}:out_2"])
        play = f"jack-play-{player.pid}"
        for side in (1, 2):
            self.connect(f"{play}:out_{side}", f"{jalv.client}:audio_in_{side}")
            self.connect(f"{play}:out_{side}", f"{rec}:in_{side + 2}")
        # No clock check here: the recording itself shows whether the wiring was in time (each
        # side reaches the plug-in before the recorder, and the recorded input must be the whole burst).
        if self.processes.finish(player, 30) != 0:
            raise Failure(f"jack-play ended with {player.returncode}:\n{Processes.output(player)}")
        # The player quits with up to its ring buffer of the trailing silence unplayed; the
        # recorder goes on until its file has grown by enough audio for the tail. (Growth, not
        # the wall clock: a loaded server can fall behind.) Four 32-bit channels: 16 bytes a frame.
        grown = os.path.getsize(path) + 16 * int((TAIL_SECONDS - TRAIL_SECONDS + 0.8) * RATE)
        wait_until(lambda: os.path.getsize(path) >= grown, f"{name}: the recording of the tail")
        recorder.send_signal(signal.SIGINT)
        if self.processes.finish(recorder, 10) != 0:
            raise Failure(f"jack-record ended with {recorder.returncode}:\n{Processes.output(recorder)}")
        return Take(name, read_float_wav(path), burst)


# ----------------------------------------------------------------------------------------------
# What a recording shows

def energy(samples):
    return math.fsum(x * x for x in samples)


class Take:
    def __init__(self, name, channels, burst):
        if len(channels) != 4:
            raise Failure(f"{name}: expected 4 recorded channels, found {len(channels)}")
        self.name = name
        self.out, self.dry = channels[:2], channels[2:]
        for channel in channels:
            bad = next((x for x in channel if not math.isfinite(x)), None)
            if bad is not None:
                raise Failure(f"{name}: the recording holds {bad}")
        self.onset = next((i for i in range(len(self.dry[0]))
                           if self.dry[0][i] != 0 or self.dry[1][i] != 0), None)
        if self.onset is None or self.onset + len(burst[0]) + int(TAIL_SECONDS * RATE) > len(self.dry[0]):
            raise Failure(f"{name}: the burst is missing or ends too late in the recording")
        self.burst = slice(self.onset, self.onset + len(burst[0]))
        for played, sent in zip(self.dry, burst):
            if any(abs(a - b) > 1e-6 for a, b in zip(played[self.burst], sent)):
                raise Failure(f"{name}: the recorded input is not the burst as sent "
                              "(wired up too late, or the player dropped samples)")

    def dry_gain(self, side):
        """The plug-in's gain at lag 0 over the burst: the share of the dry signal in the output
        (the wet path starts later, and the noise is uncorrelated with its own past)."""
        dry, out = self.dry[side][self.burst], self.out[side][self.burst]
        return math.fsum(d * o for d, o in zip(dry, out)) / energy(dry)

    def tail_ratio(self, side):
        """Output energy from 0.1 s to 0.6 s after the burst, relative to that during the burst."""
        end = self.burst.stop
        tail = self.out[side][end + RATE // 10:end + 6 * RATE // 10]
        return energy(tail) / max(energy(self.out[side][self.burst]), 1e-30)

    def decay(self, side):
        """How fast the tail dies away, in dB per second: the least-squares slope of the level
        of 50 ms windows from 0.1 s to 1.6 s after the burst."""
        window, start = RATE // 20, self.burst.stop + RATE // 10
        times, levels = [], []
        for k in range(30):
            part = self.out[side][start + k * window:start + (k + 1) * window]
            times.append(k * window / RATE)
            levels.append(10 * math.log10(max(energy(part), 1e-30)))
        mean_t, mean_l = sum(times) / len(times), sum(levels) / len(levels)
        return (math.fsum((t - mean_t) * (l - mean_l) for t, l in zip(times, levels))
                / math.fsum((t - mean_t) ** 2 for t in times))

    def describe(self):
        return ", ".join(f"side {s}: dry gain {self.dry_gain(s):+.4f}, tail/burst {self.tail_ratio(s):.3g}, "
                         f"decay {self.decay(s):.1f} dB/s" for s in (0, 1))


def check_wet_reverb(take):
    print(f"{take.name}: {take.describe()}")
    for side in (0, 1):
        if abs(take.dry_gain(side)) > 0.02:
            raise Failure(f"{take.name}: the output holds the dry signal (gain {take.dry_gain(side):+.4f}) "
                          "though the mix is all wet")
        if take.tail_ratio(side) < 1e-3:
            raise Failure(f"{take.name}: no reverberation after the burst (tail/burst {take.tail_ratio(side):.3g})")
        if max(abs(x) for x in take.out[side]) > 4:
            raise Failure(f"{take.name}: the output peaks above 4")


def check_same_sound(reference, restored):
    """The plates' tank allpasses swing with a free-running LFO, so two runs never match sample
    for sample, and their decay rates differ by up to about 12 % a side. The size shows in the
    decay rate of both sides together: a size of 0.9 decays at about 7 dB/s, the start value
    0.6 at about 15."""
    a = (reference.decay(0) + reference.decay(1)) / 2
    b = (restored.decay(0) + restored.decay(1)) / 2
    if abs(b - a) > 0.25 * abs(a):
        raise Failure(f"{restored.name} decays at {b:.1f} dB/s, {reference.name} at {a:.1f} dB/s")


# ----------------------------------------------------------------------------------------------

def sound_test(rig):
    signal_file = os.path.join(rig.root, "burst.wav")
    burst = write_test_signal(signal_file)
    rig.start_jack()

    jalv = rig.start_jalv(controls=WET_CONTROLS)
    wet = rig.record_burst(jalv, signal_file, burst, "wet")
    rig.quit_console_jalv(jalv)
    check_wet_reverb(wet)

    rig.start_display()
    host, window = rig.start_jalv_gtk(controls=WET_CONTROLS)
    state = os.path.join(rig.root, "saved-state")
    rig.save_state_from_gtk(window, state)
    rig.quit_jalv_gtk(host, window)

    # Started without the -c values: only the loaded state can make it all wet and long.
    jalv = rig.start_jalv(load=state)
    restored = rig.record_burst(jalv, signal_file, burst, "restored")
    rig.quit_console_jalv(jalv)
    check_wet_reverb(restored)
    check_same_sound(wet, restored)


def editor_test(rig):
    """As a musician has it: a window manager frames the host, and its close button ends it.
    (The sound test opens and quits the editor once without a window manager.)"""
    rig.start_jack()
    rig.start_display()
    rig.start_window_manager()
    for attempt in range(1, 6):
        host, window = rig.start_jalv_gtk()
        # The editor is embedded in the host's window: a pointer over it makes both sides
        # handle events; the host is then watched for a second while the editor's timers run.
        rig.xdotool("mousemove", "--window", window, "200", "150")
        rig.xdotool("mousemove", "--window", window, "300", "250")
        watch_until = time.monotonic() + 1.0
        while time.monotonic() < watch_until and host.poll() is None:
            time.sleep(0.05)
        output = rig.quit_jalv_gtk(host, window, from_title_bar=True)
        print(f"editor {attempt}: jalv.gtk3 stayed up and quit cleanly"
              + ("" if "Assertion" not in output else " (it logged: "
                 + "; ".join(l for l in output.splitlines() if "Assertion" in l) + ")"))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("sound", "editor"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, bundle, uri = sys.argv[1:]
    tools = ["jackd", "jalv.gtk3", "Xvfb", "xdotool"]
    tools += ["jalv", "jack-play", "jack-record"] if mode == "sound" else ["openbox", "wmctrl"]
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)} (scripts/install-deps.sh installs them)")
        return SKIP
    if not os.path.isfile(os.path.join(bundle, "manifest.ttl")):
        print(f"FAIL: no LV2 bundle at {bundle}")
        return 1

    root = tempfile.mkdtemp(prefix="orv-lv2host-")
    rig = Rig(bundle, uri, root)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    started = time.monotonic()
    try:
        sound_test(rig) if mode == "sound" else editor_test(rig)
        print(f"PASS ({time.monotonic() - started:.1f} s)")
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        for name in sorted(os.listdir(rig.logs)):
            with open(os.path.join(rig.logs, name), errors="replace") as log:
                print(f"--- {name}\n{log.read()[-3000:]}")
        return 1
    finally:
        rig.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
