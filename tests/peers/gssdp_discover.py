#!/usr/bin/python3
"""Lists what answers an SSDP search on GSSDP, as gssdp-discover does (Debian ships no such tool):
one line "usn<TAB>location" per resource found within the time given.

usage: gssdp_discover.py <interface> <target> <seconds>
"""
import sys

import gi

gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GSSDP  # noqa: E402

interface, target, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
client = GSSDP.Client.new_full(interface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
browser = GSSDP.ResourceBrowser.new(client, target)
found = {}


def available(_browser, usn, locations):
    found[usn] = locations[0] if locations else ""


browser.connect("resource-available", available)
browser.set_active(True)
loop = GLib.MainLoop()
GLib.timeout_add_seconds(seconds, loop.quit)
loop.run()
for usn in sorted(found):
    print("%s\t%s" % (usn, found[usn]))
