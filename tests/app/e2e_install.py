"""`cmake --install` puts the program, its desktop file and its icon in place,
and the desktop file passes desktop-file-validate. The installation stands on
its own: nothing in it names a folder outside it, and the installed program
transcribes with libraries from the installation and the system only, also
with the build's whisper.cpp out of sight."""
import configparser
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave

BUILD = os.environ["TOVRIN_BUILD_DIR"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Where the dynamic loader finds the system's own libraries.
SYSTEM_LIBRARY_FOLDERS = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/", "/usr/local/lib/")


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    return None


def whisper_prefix():
    """The prefix whisper.cpp was found in (its config lies in <prefix>/lib/cmake/whisper)."""
    return os.path.dirname(os.path.dirname(os.path.dirname(cache_value("whisper_DIR"))))


def install(prefix):
    done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)


def run_paths(path):
    """The RUNPATH and RPATH entries of one ELF file."""
    shown = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, timeout=20, check=True).stdout
    entries = []
    for line in shown.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            entries += line[line.index("[") + 1:line.rindex("]")].split(":")
    return entries


def elf_files(prefix):
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as file:
                if file.read(4) == b"\x7fELF":
                    yield path


def inside(path, folder):
    return os.path.commonpath([os.path.realpath(path), os.path.realpath(folder)]) == os.path.realpath(folder)


def write_wave(path, seconds):
    rate = 16000
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(int(seconds * rate))))


class Install(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="tovrin-install-")
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)

    def test_install_puts_the_launcher_in_place(self):
        validator = shutil.which("desktop-file-validate")
        if not validator:
            if os.environ.get("CI") == "true":
                self.fail("desktop-file-validate is missing (package desktop-file-utils)")
            raise unittest.SkipTest("desktop-file-validate is missing")
        prefix = self.prefix
        install(prefix)
        self.assertTrue(os.access(os.path.join(prefix, "bin", "tovrin"), os.X_OK))
        entry = os.path.join(prefix, "share", "applications", "tovrin.desktop")
        icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "tovrin.svg")
        self.assertTrue(os.path.isfile(icon))

        checked = subprocess.run([validator, entry], capture_output=True, text=True, timeout=20)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        values = parser["Desktop Entry"]
        self.assertEqual(values["Exec"], "tovrin")
        self.assertEqual(values["Icon"], "tovrin")
        self.assertEqual(values["Name"], "Tovrin")
        self.assertEqual(values["StartupNotify"], "true")

    def test_run_paths_stay_inside_the_installation(self):
        install(self.prefix)
        files = list(elf_files(self.prefix))
        self.assertIn(os.path.join(self.prefix, "libexec", "tovrin"), files)
        for path in files:
            for entry in run_paths(path):
                with self.subTest(file=os.path.relpath(path, self.prefix), entry=entry):
                    self.assertTrue(entry.startswith("$ORIGIN"), "not relative to the file itself")
                    resolved = os.path.normpath(entry.replace("$ORIGIN", os.path.dirname(path), 1))
                    self.assertTrue(inside(resolved, self.prefix), resolved)

    # The installed command with a generated model in a home of its own.
    def transcribe(self, home, program, extra_environment=None, wrapper=()):
        environment = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TOVRIN_MODEL_BASE_URL", "LD_LIBRARY_PATH"):
            environment.pop(name, None)
        environment.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                            "XDG_CONFIG_HOME": os.path.join(home, "config"), "LC_ALL": "C.UTF-8"})
        if not os.path.exists(os.path.join(home, "talk.wav")):
            installed = subprocess.run([os.path.join(BUILD, "tests", "install-test-model")], env=environment,
                                       capture_output=True, text=True, timeout=60)
            self.assertEqual(installed.returncode, 0, installed.stderr)
            write_wave(os.path.join(home, "talk.wav"), 2.0)
        environment.update(extra_environment or {})
        return subprocess.run([*wrapper, program, "-transcribe", os.path.join(home, "talk.wav")], env=environment,
                              capture_output=True, text=True, timeout=240)

    def loaded_libraries(self, debug_output):
        """The shared objects the loader started, from LD_DEBUG=libs."""
        return sorted({line.split("calling init:", 1)[1].strip() for line in debug_output.splitlines()
                       if "calling init:" in line})

    def assert_loads_only_from_the_installation_or_the_system(self, done):
        self.assertTrue(done.stdout.startswith("TRANSCRIPT: Hello world\n"), done.stdout + done.stderr[-3000:])
        libraries = self.loaded_libraries(done.stderr)
        self.assertTrue(any(path.endswith("/libtovrin-speech.so") for path in libraries), libraries)
        for path in libraries:
            with self.subTest(library=path):
                self.assertTrue(inside(path, self.prefix) or path.startswith(SYSTEM_LIBRARY_FOLDERS), path)

    def test_installed_program_loads_its_libraries_from_the_installation(self):
        install(self.prefix)
        with tempfile.TemporaryDirectory() as home:
            done = self.transcribe(home, os.path.join(self.prefix, "bin", "tovrin"), {"LD_DEBUG": "libs"})
            self.assert_loads_only_from_the_installation_or_the_system(done)
            # A transcription runs in a program of its own, which starts
            # without the window's libraries.
            window = ("libQt6Gui.so", "libQt6Widgets.so", "libX11.so", "libpulse.so")
            self.assertEqual([path for path in self.loaded_libraries(done.stderr)
                              if os.path.basename(path).startswith(window)], [])

            # The build's whisper.cpp out of sight, as after clearing the cache
            # or for another account: a private mount namespace hides it.
            if cache_value("TOVRIN_INSTALL_WHISPER") != "ON":
                return  # the system's whisper.cpp, nothing of it installed
            if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
                if os.environ.get("CI") == "true":
                    self.fail("cannot make a private mount namespace (unshare --mount)")
                return
            whisper = os.path.dirname(os.path.dirname(cache_value("whisper_DIR")))
            self.assertTrue(os.path.isfile(os.path.join(whisper, "libwhisper.so.1")), whisper)
            hide = 'mount -t tmpfs none "$1" && shift && exec "$@"'
            done = self.transcribe(home, os.path.join(self.prefix, "bin", "tovrin"), {"LD_DEBUG": "libs"},
                                   ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", hide, "sh",
                                    whisper])
            self.assert_loads_only_from_the_installation_or_the_system(done)

    def test_a_missing_speech_library_is_no_reason_to_download(self):
        install(self.prefix)
        module = os.path.join(self.prefix, "lib", "tovrin", "libtovrin-speech.so")
        os.remove(module)
        with tempfile.TemporaryDirectory() as home:
            done = self.transcribe(home, os.path.join(self.prefix, "bin", "tovrin"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "FAILED: The speech library is missing; install Tovrin again. \n")


class Launcher(unittest.TestCase):
    """The command finds the program wherever the configuration put the two
    folders: here two levels below the prefix, and an absolute program folder."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tovrin-layout-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        cls.bindir = os.path.join(cls.prefix, "local", "bin")
        cls.libexecdir = os.path.join(cls.prefix, "lib", "x86_64-linux-gnu", "tovrin-programs")
        build = os.path.join(cls.scratch, "build")
        configured = subprocess.run(
            ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DTOVRIN_BUILD_TESTS=OFF", "-DTOVRIN_BUILD_BENCH=OFF",
             f"-DCMAKE_INSTALL_PREFIX={cls.prefix}", "-DCMAKE_INSTALL_BINDIR=local/bin",
             f"-DCMAKE_INSTALL_LIBEXECDIR={cls.libexecdir}",
             # whisper.cpp as the build found it (this test's home has no cache)
             f"-DCMAKE_PREFIX_PATH={whisper_prefix()}"],
            capture_output=True, text=True, timeout=240)
        if configured.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise AssertionError(configured.stdout + configured.stderr)
        built = subprocess.run(["cmake", "--build", build, "--target", "tovrin_launcher"], capture_output=True,
                               text=True, timeout=240)
        if built.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise AssertionError(built.stdout + built.stderr)
        os.makedirs(cls.bindir)
        os.makedirs(cls.libexecdir)
        shutil.copy2(os.path.join(build, "tovrin"), os.path.join(cls.bindir, "tovrin"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_finds_the_program(self):
        program = os.path.join(self.libexecdir, "tovrin")
        cases = [  # (what is there, its mode, exit status, the start and the end of standard error, standard output)
            ("a program", 0o755, 0, ("", ""), "started -x\n"),
            ("a program that can't be run", 0o644, 126,
             ("Tovrin: can't run ", "/tovrin-programs/tovrin: Permission denied\n"), ""),
            ("nothing", None, 127, ("Tovrin: the program is missing beside", ""), ""),
        ]
        for what, mode, status, (start, end), output in cases:
            with self.subTest(what):
                if os.path.exists(program):
                    os.remove(program)
                if mode is not None:
                    with open(program, "w", encoding="utf-8") as script:
                        script.write('#!/bin/sh\necho started "$@"\n')
                    os.chmod(program, mode)
                done = subprocess.run([os.path.join(self.bindir, "tovrin"), "-x"], capture_output=True, text=True,
                                      timeout=20)
                self.assertEqual((done.returncode, done.stdout), (status, output), done.stderr)
                self.assertTrue(done.stderr.startswith(start) and done.stderr.endswith(end), done.stderr)

    def test_a_transcription_runs_in_its_own_program(self):
        programs = {"tovrin": "window", "tovrin-transcribe": "transcriber"}
        for name, says in programs.items():
            path = os.path.join(self.libexecdir, name)
            with open(path, "w", encoding="utf-8") as script:
                script.write(f'#!/bin/sh\necho {says} "$@"\n')
            os.chmod(path, 0o755)
            self.addCleanup(os.remove, path)
        cases = [  # (arguments, what answers)
            (["-transcribe", "talk.wav"], "transcriber -transcribe talk.wav\n"),
            (["-demo", "-transcribe", "talk.wav"], "transcriber -demo -transcribe talk.wav\n"),
            (["-transcribe"], "window -transcribe\n"),  # the window's program says how it is used
            ([], "window\n"),
        ]
        for arguments, output in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([os.path.join(self.bindir, "tovrin"), *arguments], capture_output=True,
                                      text=True, timeout=20)
                self.assertEqual((done.returncode, done.stdout), (0, output), done.stderr)


if __name__ == "__main__":
    unittest.main()
