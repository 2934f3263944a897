"""Grabs the screen area of an X window as fast as it can, from the moment it comes on the screen
until the page is drawn in it.

Usage: grab_frames.py WINDOW-ID BOUND-SECONDS OUT-FOLDER   (DISPLAY names the X server)

Waits up to BOUND-SECONDS for the window to be viewable with some part of it on the screen (a window
kept off the screen is not seen), then reads the part on the screen until the page is drawn (the
first frame with more than 10 different sampled colours) and for one second more, so that the page's
first frames are read too; it gives up BOUND-SECONDS after the first frame, with status 1. Prints one
line per frame: "FRAME MS LIGHT DARK COLOURS X Y COMMONEST": the milliseconds since the first frame,
the shares (0..1) of light pixels (luminance above 200) and of dark pixels (below 60) among a grid of
samples, the number of different colours among them (1: a flat rectangle), the window's upper-left
corner on the screen (a window manager's frame around it not counted) and the commonest sampled
colour as #rrggbb. The first three frames, the first frame of the page and the last frame are kept
as OUT-FOLDER/frame-NNN.ppm at a quarter of their size.
"""
import collections
import ctypes
import ctypes.util
import os
import sys
import time

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
SAMPLE_STEP = 8
KEEP_STEP = 4
PAGE_COLOURS = 10  # a flat frame has one colour; the drawn page, with its text, far more
AFTER_PAGE_SECONDS = 1.0
KEEP_FIRST = 3


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_ulong)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


def frame_figures(pixels, width, height, stride):
    light = dark = samples = 0
    colours = collections.Counter()
    for y in range(0, height, SAMPLE_STEP):
        row = y * stride
        for x in range(0, width, SAMPLE_STEP):
            at = row + 4 * x
            blue, green, red = pixels[at], pixels[at + 1], pixels[at + 2]
            colours[red, green, blue] += 1
            luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue
            light += luminance > 200
            dark += luminance < 60
            samples += 1
    commonest = "#%02x%02x%02x" % colours.most_common(1)[0][0]
    return light / samples, dark / samples, len(colours), commonest


def keep_frame(path, pixels, width, height, stride):
    out = bytearray()
    for y in range(0, height, KEEP_STEP):
        row = y * stride
        for x in range(0, width, KEEP_STEP):
            at = row + 4 * x
            out += bytes((pixels[at + 2], pixels[at + 1], pixels[at]))
    with open(path, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % ((width + KEEP_STEP - 1) // KEEP_STEP, (height + KEEP_STEP - 1) // KEEP_STEP))
        file.write(out)


def main():
    window, bound, folder = int(sys.argv[1], 0), float(sys.argv[2]), sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("grab_frames.py: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    screen = XWindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(screen))

    def place():
        """The part of the screen that the window covers while it is viewable, and the window's
        upper-left corner; None when nothing of it is on the screen."""
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
            sys.exit("grab_frames.py: no such window")
        if attributes.map_state != IS_VIEWABLE:
            return None
        left, top, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(left), ctypes.byref(top),
                                  ctypes.byref(child))
        x0, y0 = max(left.value, 0), max(top.value, 0)
        x1 = min(left.value + attributes.width, screen.width)
        y1 = min(top.value + attributes.height, screen.height)
        return (x0, y0, x1 - x0, y1 - y0, left.value, top.value) if x1 > x0 and y1 > y0 else None

    deadline = time.monotonic() + bound
    shown = page = None
    frame = 0
    last = None  # the latest frame not kept yet, written at the end

    def keep_last():
        if last is not None:
            keep_frame(os.path.join(folder, "frame-%03d.ppm" % last[0]), *last[1:])

    while page is None or time.monotonic() - page < AFTER_PAGE_SECONDS:
        if time.monotonic() > deadline:
            keep_last()
            sys.exit("grab_frames.py: the window never came on screen" if shown is None else
                     "grab_frames.py: the page was not drawn within %g s" % bound)
        before = place()
        if before is None:
            time.sleep(0.001)
            continue
        left, top, width, height, corner_x, corner_y = before
        image = x11.XGetImage(display, root, left, top, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            continue
        stride = image.contents.bytes_per_line
        pixels = ctypes.string_at(image.contents.data, stride * height)
        x11.XFree(image.contents.data)
        x11.XFree(image)
        if place() != before:
            continue  # moved or unmapped meanwhile: the picture may mix two places
        taken = time.monotonic()
        if shown is None:
            shown = taken
            deadline = shown + bound
        light, dark, colours, commonest = frame_figures(pixels, width, height, stride)
        first_of_page = page is None and colours > PAGE_COLOURS
        if first_of_page:
            page = taken
        # Frames in between are not kept: a slow start may give thousands of them.
        if frame < KEEP_FIRST or first_of_page:
            keep_frame(os.path.join(folder, "frame-%03d.ppm" % frame), pixels, width, height, stride)
            last = None
        else:
            last = (frame, pixels, width, height, stride)
        print("%d %d %.3f %.3f %d %d %d %s" % (frame, (taken - shown) * 1000, light, dark, colours, corner_x, corner_y,
                                               commonest), flush=True)
        frame += 1
    keep_last()


if __name__ == "__main__":
    main()
