"""The dictation key and the virtual microphone, as a person at the desk would use them.

`hold_dictation_key(audio)` holds the key for as long as the speech lasts: the
microphone hears the audio at live pace while the key is down, so the hold is
never shorter than the speech and never a tap, however quiet or busy the machine.

The virtual microphone of tests/with-services.sh ("pulse") is PulseAudio's pipe
source, which takes whatever is in its FIFO at once: a writer that writes a
whole recording in one go is heard in a burst, not over its length. `LiveMicrophone`
writes in 10 ms pieces at the pace of a real microphone and drops what nobody
reads, like a live microphone.

Keys go through XTest by keycode: xdotool's Alt_R also presses Alt_L on Xvfb.
"""

import ctypes
import math
import os
import struct
import threading
import time

RATE = 16000
_CHUNK_FRAMES = 160  # 10 ms


def speech_like_audio(seconds):
    """16 kHz mono s16le: a voiced tone in syllable-long bursts, loud enough to count as speech."""
    frames = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        envelope = 0.5 + 0.5 * math.sin(2 * math.pi * 3 * t)
        value = 0.35 * envelope * (math.sin(2 * math.pi * 180 * t) + 0.5 * math.sin(2 * math.pi * 540 * t))
        frames.append(int(max(-1.0, min(1.0, value)) * 32767))
    return struct.pack(f"<{len(frames)}h", *frames)


class LiveMicrophone:
    """Feeds the virtual microphone at live pace from a thread: queued audio, then silence."""

    def __init__(self, fifo=None):
        fifo = fifo or os.environ["TOVRIN_TEST_MIC_FIFO"]
        # The pipe source holds the FIFO open for reading, so this does not block.
        self._fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        try:
            import fcntl
            fcntl.fcntl(self._fd, 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe, 128 ms of audio
        except OSError:
            pass
        self._queue = bytearray()
        self._lock = threading.Lock()
        self._drained = threading.Condition(self._lock)
        self._stopping = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def play(self, pcm):
        """Queues s16le samples after whatever is still queued."""
        with self._lock:
            self._queue += pcm

    def wait_until_played(self, timeout=60):
        with self._lock:
            return self._drained.wait_for(lambda: not self._queue, timeout)

    def close(self):
        self._stopping = True
        self._thread.join()
        os.close(self._fd)

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()

    def _run(self):
        begin = time.monotonic()
        written = 0  # frames, whether the pipe took them or they were dropped
        while not self._stopping:
            due = int((time.monotonic() - begin) * RATE) - written
            if due >= _CHUNK_FRAMES:
                size = due * 2
                with self._lock:
                    piece = bytes(self._queue[:size])
                    del self._queue[:size]
                    if not self._queue:
                        self._drained.notify_all()
                piece += bytes(size - len(piece))
                # Pieces of at most PIPE_BUF bytes go whole or not at all; a full pipe
                # means nobody records right now, and the audio is lost as with a live microphone.
                for at in range(0, len(piece), 2048):
                    try:
                        os.write(self._fd, piece[at:at + 2048])
                    except BlockingIOError:
                        pass
                written += due
            time.sleep(0.005)


class _X:
    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def key(self, keycode, down):
        self.xtst.XTestFakeKeyEvent(self.display, keycode, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)


_x = None


def press_key(keycode):
    global _x
    _x = _x or _X()
    _x.key(keycode, True)


def release_key(keycode):
    global _x
    _x = _x or _X()
    _x.key(keycode, False)


RIGHT_ALT = 108  # the XKB key RALT on the default pc105 keymap of Xvfb
RIGHT_CTRL = 105


def hold_dictation_key(microphone, audio, keycode=RIGHT_ALT, lead_in=0.3, tail=0.3):
    """Holds the key while the microphone hears `audio` at live pace, then lets go.

    The hold lasts lead_in + the audio's length + tail, so it is a hold, never a tap."""
    press_key(keycode)
    try:
        time.sleep(lead_in)  # the recording starts on the key press
        microphone.play(audio)
        microphone.wait_until_played(timeout=len(audio) / (2 * RATE) + 30)
        time.sleep(tail)
    finally:
        release_key(keycode)
