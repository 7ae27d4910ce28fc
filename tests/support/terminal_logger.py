"""Runs inside a terminal emulator for end-to-end tests: logs every byte the
terminal sends and every interrupting signal, one line each, to a file.

    terminal_logger.py LOGFILE

The screen is filled with the word "selected", every line starting with it,
so a double click near the left edge selects it. The terminal is put in non-canonical mode with signals on: bytes arrive one
by one as typed (a ^C or ^V shows as its byte, not eaten by line editing),
while Ctrl+C still raises SIGINT, as in a shell. Lines written:
    ready
    bytes <hex>
    signal <name>
"""
import os
import signal
import sys
import termios


def fill_screen():
    columns, rows = os.get_terminal_size(1)
    line = ("selected " * (columns // len("selected "))).rstrip()
    sys.stdout.write("\x1b[2J\x1b[H" + "\r\n".join([line] * (rows - 1)))
    sys.stdout.flush()


def main():
    log = open(sys.argv[1], "a", buffering=1)

    def note(signum, _frame):
        log.write(f"signal {signal.Signals(signum).name}\n")

    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        signal.signal(sig, note)
    attributes = termios.tcgetattr(0)
    attributes[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR)  # Return stays "\r"
    attributes[3] &= ~(termios.ICANON | termios.ECHO | termios.IEXTEN)
    attributes[3] |= termios.ISIG
    attributes[6][termios.VMIN] = 1
    attributes[6][termios.VTIME] = 0
    termios.tcsetattr(0, termios.TCSANOW, attributes)
    fill_screen()
    # The window may get its size after the program started.
    signal.signal(signal.SIGWINCH, lambda _signum, _frame: fill_screen())
    log.write("ready\n")
    while True:
        try:
            data = os.read(0, 65536)
        except InterruptedError:
            continue
        if not data:
            return
        log.write(f"bytes {data.hex()}\n")


if __name__ == "__main__":
    main()
