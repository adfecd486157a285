#!/usr/bin/python3
"""A PAC runner that takes every lookup and never answers, as one that hangs
on a PAC file it cannot fetch. It owns GLib's PAC runner name on the session
bus of DBUS_SESSION_BUS_ADDRESS, and makes the file READY once it does.

    silent_pac_runner.py READY
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gtk.GLib.PACRunner"


class SilentRunner(dbus.service.Object):
    @dbus.service.method(NAME, in_signature="ss", out_signature="as", async_callbacks=("answer", "fail"))
    def Lookup(self, _pac, _url, answer, fail):
        # Held, never answered: the caller's own deadline must end the wait.
        self.held = (answer, fail)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    runner = SilentRunner(bus, "/org/gtk/GLib/PACRunner")
    open(sys.argv[1], "w", encoding="utf-8").close()
    GLib.MainLoop().run()
    del name, runner


if __name__ == "__main__":
    main()
