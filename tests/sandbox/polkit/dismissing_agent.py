#!/usr/bin/python3
"""A polkit authentication agent for one process whose user dismisses every
prompt, as one closes a graphical agent's password dialog. It speaks the
agent protocol to the real polkitd; pkexec then answers 126.

    dismissing_agent.py PID RECORD

Each prompt is recorded in RECORD ("ACTION: MESSAGE"). "registered" on the
standard output says that the agent is in place.
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

AGENT_INTERFACE = "org.freedesktop.PolicyKit1.AuthenticationAgent"
AGENT_PATH = "/ru/quenvar/test/DismissingAgent"


class Agent(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, AGENT_PATH)
        self.record = record

    @dbus.service.method(AGENT_INTERFACE, in_signature="sssa{ss}sa(sa{sv})", out_signature="")
    def BeginAuthentication(self, action_id, message, icon_name, details, cookie, identities):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(f"{action_id}: {message}\n")
        raise dbus.exceptions.DBusException("dismissed", name="org.freedesktop.PolicyKit1.Error.Cancelled")

    @dbus.service.method(AGENT_INTERFACE, in_signature="s", out_signature="")
    def CancelAuthentication(self, cookie):
        pass


def process_subject(pid):
    # polkit names a process by its pid and start time (field 22 of stat).
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        start_time = int(stat.read().rsplit(")", 1)[1].split()[19])
    return ("unix-process", {"pid": dbus.UInt32(pid), "start-time": dbus.UInt64(start_time),
                             "uid": dbus.Int32(os.getuid())})


def main():
    pid, record = int(sys.argv[1]), sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    Agent(bus, record)
    authority = dbus.Interface(bus.get_object("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority"),
                               "org.freedesktop.PolicyKit1.Authority")
    authority.RegisterAuthenticationAgent(process_subject(pid), "C", AGENT_PATH)
    print("registered", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
