"""Asks for an X window what its user would: to close it, as a window manager's close button does
(WM_DELETE_WINDOW, sent to the window), or to minimise it (WM_CHANGE_STATE to IconicState, sent to
the window manager through the root window).

Usage: ask_window.py close|iconify WINDOW-ID   (DISPLAY names the X server)
"""
import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33
ICONIC_STATE = 3
SUBSTRUCTURE_NOTIFY_AND_REDIRECT = (1 << 19) | (1 << 20)


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    request, window = sys.argv[1], int(sys.argv[2], 0)
    if request not in ("close", "iconify"):
        sys.exit("ask_window.py: unknown request " + request)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("ask_window.py: cannot open the display")
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.format = 32
    if request == "close":
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, False, 0, ctypes.byref(event))
    else:
        event.client.message_type = x11.XInternAtom(display, b"WM_CHANGE_STATE", False)
        event.client.data[0] = ICONIC_STATE
        x11.XSendEvent(display, x11.XDefaultRootWindow(display), False, SUBSTRUCTURE_NOTIFY_AND_REDIRECT,
                       ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
