"""A private desktop for the accessibility tests: on the X server they run on (tools/xsession's),
their own session bus (and so their own accessibility bus and registry, started on demand),
home and runtime folder, and the real krellum on it, reached over AT-SPI as a screen reader or
switch access would."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Atspi's older names (get_action_name, get_text_iface, ...) warn on every call.
warnings.simplefilter("ignore", DeprecationWarning)

INT_MAX = 2**31 - 1


def on_private_bus(argv):
    """Runs this script again inside its own session bus with its own home, runtime and
    configuration folders, unless it already is; returns only inside."""
    if os.environ.get("KRELLUM_PRIVATE_SESSION"):
        return
    home = tempfile.mkdtemp(prefix="krellum-a11y-")
    # Made from what the session needs, never the caller's desktop: its bus, compositor,
    # input method or language would reach the game and the screen reader.
    env = {name: os.environ[name] for name in ("PATH", "USER", "LOGNAME", "TMPDIR", "DISPLAY",
                                               "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
           if name in os.environ}
    env.update(LANG="C.UTF-8", PYTHONDONTWRITEBYTECODE="1", KRELLUM_PRIVATE_SESSION=home, HOME=home)
    for name, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        env[name] = os.path.join(home, sub)
        os.makedirs(env[name], mode=0o700)
    # Orca will not start while another Orca of the same user runs anywhere on the machine (it
    # asks pgrep), and a screen reader user's own Orca, or the test of another clone, may be
    # one. So the session gets process numbers of its own, where pgrep sees the session's
    # processes alone; a normal user makes them in a user namespace of their own, their user id
    # mapped to itself (the buses and the X server check it). Its own /proc is all it mounts,
    # and unshare makes that mount private first, so the other mounts are left as they are: in
    # a chroot, whose root is no mount, they cannot be made private. Where the system refuses
    # all this, the session runs without, and the screen reader test says why.
    apart = ["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "--propagation", "unchanged"]
    if os.getuid() != 0:
        apart.insert(1, "--map-current-user")
    tried = subprocess.run(apart + ["true"], env=env, stderr=subprocess.PIPE, text=True)
    if tried.returncode == 0:
        env["KRELLUM_OWN_PROCESSES"] = "1"
    else:
        env["KRELLUM_NO_OWN_PROCESSES"] = tried.stderr.strip() or f"unshare failed ({tried.returncode})"
        print(f"no process numbers of the session's own ({env['KRELLUM_NO_OWN_PROCESSES']}): the "
              "screen reader tests of this user take turns", file=sys.stderr)
        apart = []
    # The session runs in a process group of its own: whatever it started (the bus and its
    # services, the game, the screen reader) ends with it, also when a time limit ends this
    # script; in its own process numbers, all of it ends with the first of them.
    inside = subprocess.Popen(apart + ["dbus-run-session", "--", sys.executable] + argv, env=env,
                              start_new_session=True)

    def end_session(*_):
        try:
            os.killpg(inside.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    signal.signal(signal.SIGTERM, lambda *_: (end_session(), sys.exit(1)))
    try:
        status = inside.wait()
    finally:
        end_session()
        shutil.rmtree(home, ignore_errors=True)
    sys.exit(status)


def pump(seconds=0.0):
    """Delivers the events that arrived, for at least the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, seconds=30, what="condition"):
    """Polls condition (delivering events meanwhile) until it holds; fails after seconds. An
    object that goes while the condition looks at it (a window closing) counts as not yet."""
    end = time.monotonic() + seconds
    gone = None
    while True:
        try:
            value = condition()
        except GLib.GError as error:
            value, gone = None, error
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {seconds} s waiting for {what}"
                                 + (f" (last: {gone})" if gone else ""))
        pump(0.05)


def application(name):
    """The application of that name on the accessibility bus, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


class Desktop:
    """The game on the X server the test runs on (tools/xsession's); its accessible objects
    found by role and name. Where a window manager runs, it makes the window active."""

    def __init__(self, krellum, window_manager=False):
        if not os.environ.get("DISPLAY"):
            raise AssertionError("no X server: run the test inside xsession")
        self.krellum = krellum
        self.window_manager = window_manager
        self.game = None
        self.app = None

    def start_game(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.game = subprocess.Popen([self.krellum], env=env)
        self.app = wait_for(self._find_app, what="krellum on the accessibility bus")
        # Every read goes to the program, never to a copy the client kept.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        wait_for(lambda: self.text("Faults") == "0", what="the window's first activation")
        if self.window_manager:
            # The keyboard reaches the window once the window manager has made it active.
            wait_for(lambda: self.has(self.app.get_child_at_index(0), Atspi.StateType.ACTIVE),
                     what="the window made active by the window manager")

    def _find_app(self):
        return application("krellum")

    def close(self):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()

    # Finding objects
    def objects(self, root=None):
        root = root or self.app
        found = []
        for i in range(root.get_child_count()):
            child = root.get_child_at_index(i)
            if child is not None:
                found.append(child)
                found.extend(self.objects(child))
        return found

    def find(self, role, name=None, root=None):
        """The first object of that role (an Atspi.Role: its name differs from one at-spi to
        the next, "push button" becoming "button") and name, or of that role alone."""
        for o in self.objects(root):
            if o.get_role() == role and (name is None or o.get_name() == name):
                return o
        raise AssertionError(f"no {role.value_nick} named {name!r}")

    def field(self, name):
        return self.find(Atspi.Role.TEXT, name)

    def text(self, name_or_object):
        o = self.field(name_or_object) if isinstance(name_or_object, str) else name_or_object
        return Atspi.Text.get_text(o, 0, -1)

    def memo(self):
        return [o for o in self.objects() if o.get_role() == Atspi.Role.TEXT and o.get_name() == ""][0]

    def report(self):
        """The error report's window, or None."""
        for i in range(self.app.get_child_count()):
            window = self.app.get_child_at_index(i)
            if window is not None and window.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG):
                return window
        return None

    # State
    @staticmethod
    def has(o, state):
        return o.get_state_set().contains(state)

    def showing(self, o):
        return self.has(o, Atspi.StateType.SHOWING)

    def sensitive(self, o):
        return self.has(o, Atspi.StateType.SENSITIVE)

    # Acting
    @staticmethod
    def actions(o):
        return [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]

    @staticmethod
    def key(keysym):
        """A key pressed and released on the keyboard (an X keysym: 0xff09 is Tab), synthesised
        by the accessibility registry as a screen reader's or switch access's keys are."""
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)

    def focused(self, o):
        return self.has(o, Atspi.StateType.FOCUSED)

    def press(self, o):
        names = [n.lower() for n in self.actions(o)]
        index = names.index("press") if "press" in names else names.index("click")
        return Atspi.Action.do_action(o, index)

    def rss_kib(self):
        with open(f"/proc/{self.game.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS")


class ScreenReader:
    """Orca on the private desktop, what it says read from its debug log as it says it, in one
    form whichever Orca said it (see heard). Orca refuses to start while another Orca of the same
    user runs: in the session's own process numbers there is none but a test's own left
    running, a fault; without them the screen reader tests of one machine take turns, and
    another Orca of the user (a screen reader's) skips the test, as it is never stopped."""

    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:\{.*\}|None)?\s*$")

    def __init__(self):
        self._turn = None
        if not os.environ.get("KRELLUM_OWN_PROCESSES"):
            self._take_turn()
        others = self.other_orcas()
        if others and self._turn:
            self._turn.close()
            raise unittest.SkipTest(f"another Orca of this user runs (pid {others}), and this "
                                    "system gives the test no process numbers of its own ("
                                    + os.environ.get("KRELLUM_NO_OWN_PROCESSES", "") + ")")
        if others:
            raise AssertionError(f"another Orca of this session runs (pid {others}): Orca would not "
                                 "start")
        # The debug log is a terminal: Python writes a file in blocks but a terminal line by
        # line, so each utterance can be read as soon as Orca has said it. The log is also kept
        # whole in the private home.
        self.log = os.path.join(os.environ["HOME"], "orca-debug.log")
        self._said = []
        self._lock = threading.Lock()
        terminal, self._orca_side = os.openpty()
        tty.setraw(self._orca_side)
        self.orca = subprocess.Popen(["orca", "--debug-file", os.ttyname(self._orca_side)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self._reader = threading.Thread(target=self._read, args=(terminal,), daemon=True)
        self._reader.start()
        wait_for(lambda: application("orca"), what="Orca on the accessibility bus")

    def _take_turn(self):
        # Seen from outside the session's own process numbers, Orca's rule holds for the whole
        # machine, whatever TMPDIR a test run has: the turn is a name in the abstract socket
        # namespace, held while this process has it bound and leaving no file behind.
        self._turn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        deadline = time.monotonic() + 300
        while True:
            try:
                self._turn.bind(f"\0krellum-orca-{os.getuid()}")
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise AssertionError("another screen reader test held its turn for 300 s")
                time.sleep(0.1)

    def _read(self, terminal):
        pending = b""
        with open(self.log, "wb") as log:
            while True:
                try:
                    chunk = os.read(terminal, 65536)
                except OSError:  # Orca and this side have both closed the terminal
                    break
                if not chunk:
                    break
                log.write(chunk)
                *lines, pending = (pending + chunk).split(b"\n")
                for line in lines:
                    spoken = self.SPEECH.search(line.decode(errors="replace"))
                    if spoken:
                        with self._lock:
                            self._said.append(spoken.group(1))
        os.close(terminal)

    @staticmethod
    def other_orcas():
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as comm:
                    name = comm.read().strip()
                owner = os.stat(f"/proc/{pid}").st_uid
            except OSError:
                continue
            if name == "orca" and owner == os.getuid():
                found.append(int(pid))
        return found

    # Orca 43 and 48 say the same in other words: a push button's role is "push button" to 43
    # and "button" to 48; an utterance may close with a full stop or not; and 48 says a
    # notification's role and its text as two utterances, 43 as one.
    ROLE_WORDS = {"push button": "button"}
    SAID_APART = ("notification",)

    @classmethod
    def heard(cls, utterances):
        """The utterances in one form, whichever Orca said them: the newer role words, no
        closing full stop, and a role said alone joined to the utterance after it. Nothing said
        is dropped, so a name, a role or a score left unsaid stays missing."""
        heard = []
        for said in utterances:
            for old, new in cls.ROLE_WORDS.items():
                said = re.sub(rf"\b{re.escape(old)}\b", new, said)
            said = said.strip().removesuffix(".")
            if heard and heard[-1] in cls.SAID_APART:
                heard[-1] += " " + said
            else:
                heard.append(said)
        return heard

    def said(self):
        """What Orca has said so far, utterance by utterance, in the one form of heard."""
        with self._lock:
            return self.heard(self._said)

    def wait_to_say(self, start, since=0, seconds=30):
        """Waits until Orca has said something beginning with start (in the form of heard), as
        its utterance number since or a later one."""
        wait_for(lambda: self.begins(self.said()[since:], start), seconds,
                 what=f"Orca to say {start!r} (it said {self.said()[since:]})")

    @classmethod
    def begins(cls, heard, start):
        """Whether an utterance of heard (in the form of heard) begins with start, given in
        either Orca's words."""
        start = cls.heard([start])[0]
        return any(said.startswith(start) for said in heard)

    def stop(self):
        """Ends Orca and returns all it said, utterance by utterance as said() does. Orca acts
        on SIGTERM from its main loop, which a key press wakes when it sleeps."""
        self.orca.send_signal(signal.SIGTERM)
        try:
            self.orca.wait(timeout=2)
        except subprocess.TimeoutExpired:
            Desktop.key(0xffe1)  # Shift
            self.orca.wait(timeout=15)
        self._close_terminal()
        return self.said()

    def _close_terminal(self):
        if self._orca_side is not None:
            os.close(self._orca_side)
            self._orca_side = None
            self._reader.join(timeout=15)

    def close(self):
        if self.orca.poll() is None:
            self.orca.kill()
            self.orca.wait()
        self._close_terminal()
        if self._turn:
            self._turn.close()
