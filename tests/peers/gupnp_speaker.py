#!/usr/bin/python3
"""A speaker's view of the media server, on GUPnP and GUPnP-AV: find it by SSDP, browse the root
and the songs, parse every Result as DIDL-Lite, search by class, by title and for nothing, and
download the first song. Prints one JSON object; writes every Result into the output folder.

usage: gupnp_speaker.py <interface> <udn> <output folder>
"""
import json
import os
import sys
import urllib.request

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GUPnPAV", "1.0")
gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GObject, GSSDP, GUPnP, GUPnPAV  # noqa: E402

CDS = "urn:schemas-upnp-org:service:ContentDirectory"
interface, udn, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
report = {"found": False, "results": 0}
loop = GLib.MainLoop()


def value(text):
    v = GObject.Value(GObject.TYPE_STRING)
    v.set_string(text)
    return v


def call(service, name, args):
    names = [a[0] for a in args]
    action = GUPnP.ServiceProxyAction.new_from_list(name, names, [value(a[1]) for a in args])
    service.call_action(action, None)
    ok, values = action.get_result_list(["Result", "NumberReturned", "TotalMatches"],
                                        [GObject.TYPE_STRING, GObject.TYPE_STRING, GObject.TYPE_STRING])
    if not ok:
        raise RuntimeError(name + " failed")
    result = values[0]
    report["results"] += 1
    with open(os.path.join(out_dir, "result%d.xml" % report["results"]), "w", encoding="utf-8") as f:
        f.write(result)
    objects = []
    parser = GUPnPAV.DIDLLiteParser()
    parser.connect("object-available", lambda p, o: objects.append(o))
    parser.parse_didl(result)
    return objects, int(values[1]), int(values[2])


def browse(service, object_id):
    return call(service, "Browse", [("ObjectID", object_id), ("BrowseFlag", "BrowseDirectChildren"),
                                    ("Filter", "*"), ("StartingIndex", "0"), ("RequestedCount", "0"),
                                    ("SortCriteria", "")])


def search(service, criteria):
    return call(service, "Search", [("ContainerID", "0"), ("SearchCriteria", criteria), ("Filter", "*"),
                                    ("StartingIndex", "0"), ("RequestedCount", "0"), ("SortCriteria", "")])


def on_device(cp, proxy):
    if proxy.get_udn() != udn or report["found"]:
        return
    report["found"] = True
    try:
        service = proxy.get_service(CDS)
        root, _, root_total = browse(service, "0")
        report["root"] = [o.get_id() for o in root]
        report["root_containers"] = sum(1 for o in root if isinstance(o, GUPnPAV.DIDLLiteContainer))
        report["root_total"] = root_total
        songs, returned, total = browse(service, "songs")
        report["songs"] = [o.get_title() for o in songs]
        report["songs_returned"] = returned
        report["songs_total"] = total
        by_class, _, _ = search(service, 'upnp:class derivedfrom "object.item.audioItem"')
        report["by_class"] = len(by_class)
        by_title, _, _ = search(service, 'dc:title contains "two"')
        report["by_title"] = [o.get_title() for o in by_title]
        # a search that finds nothing still answers a document the parser takes
        nothing, _, nothing_total = search(service, 'dc:title contains "no such title"')
        report["nothing_found"] = len(nothing) + nothing_total
        report["song_classes"] = sorted({o.get_upnp_class() for o in songs})
        first = next(o for o in songs if o.get_title() == "one.mp3")
        uri = first.get_resources()[0].get_uri()
        report["uri"] = uri
        with urllib.request.urlopen(uri, timeout=10) as answer:
            with open(os.path.join(out_dir, "song.bin"), "wb") as f:
                f.write(answer.read())
    except Exception as error:  # reported, not raised: the loop must end
        report["error"] = repr(error)
    loop.quit()


context = GUPnP.Context.new_full(interface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
control_point = GUPnP.ControlPoint.new(context, "urn:schemas-upnp-org:device:MediaServer:1")
control_point.connect("device-proxy-available", on_device)
control_point.set_active(True)
GLib.timeout_add_seconds(20, loop.quit)
loop.run()
print(json.dumps(report))
sys.exit(0 if report["found"] and "error" not in report else 1)
