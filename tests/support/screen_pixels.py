"""The X screen's pixels, read with XGetImage, for tests that look at what is drawn.

    screen = Screen()
    before = screen.grab()
    ...
    changed = screen.grab().region(x, y, width, height) != before.region(x, y, width, height)
"""

import ctypes

_ALL_PLANES = ctypes.c_ulong(-1).value
_Z_PIXMAP = 2


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixel data's layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Picture:
    """One grab of the whole screen."""

    def __init__(self, data, width, height, stride, pixel_bytes):
        self.data, self.width, self.height = data, width, height
        self._stride, self._pixel = stride, pixel_bytes

    def region(self, x, y, width, height):
        """The bytes of a rectangle, cut to the screen."""
        left, top = max(0, x), max(0, y)
        right, bottom = min(self.width, x + width), min(self.height, y + height)
        if right <= left or bottom <= top:
            return b""
        return b"".join(self.data[row * self._stride + left * self._pixel:row * self._stride + right * self._pixel]
                        for row in range(top, bottom))


class Screen:
    """The default screen of $DISPLAY."""

    def __init__(self):
        self._x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self._x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._display = self._x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display")
        self._root = self._x11.XDefaultRootWindow(self._display)
        self.width = self._x11.XDisplayWidth(self._display, 0)
        self.height = self._x11.XDisplayHeight(self._display, 0)

    def grab(self):
        image = self._x11.XGetImage(self._display, self._root, 0, 0, self.width, self.height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            fields = image.contents
            data = ctypes.string_at(fields.data, fields.bytes_per_line * fields.height)
            return Picture(data, fields.width, fields.height, fields.bytes_per_line, fields.bits_per_pixel // 8)
        finally:
            self._x11.XFree(image.contents.data)
            self._x11.XFree(ctypes.cast(image, ctypes.c_void_p))
