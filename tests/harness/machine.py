#!/usr/bin/python3
"""What the tests need of the sandboxed user's machine, for the Python
driver and, through its command line, the C++ whole runs and the sandbox:

    machine.py polkit-rules SYSTEM_ROOT USER [COMMAND RESULT [OTHERWISE [HOLD]]]
        writes polkit's rules for pkexec (its own action and the wizard's)
        in the form SYSTEM_ROOT's polkit reads and prints the file's path:
        JavaScript rules where SYSTEM_ROOT/etc/polkit-1/rules.d exists,
        else a .pkla file (polkit 0.105). USER alone: USER runs every
        command without a password. With COMMAND: RESULT (YES, NO,
        AUTH_ADMIN, ...) for the command lines containing COMMAND,
        OTHERWISE (YES) for the rest; a .pkla file tells commands apart
        only by their actions, so there COMMAND must be "" or a root
        program's name (qvmaster-root-install). With HOLD (JavaScript rules
        only): polkit answers COMMAND only once the file HOLD exists, or
        after 9 s, as an administrator takes time to read a prompt.
    machine.py route ROUTES PATH ANSWER        the service answers PATH as the
                                            JSON ANSWER says
    machine.py route-query ROUTES PATH KEY VALUE   one query field of PATH's
                                                answer, the rest kept
    machine.py package-version NAME            the installed version, or an
                                            empty line
    machine.py root-commands [SYSLOG]          what pkexec ran as root, a line
                                            each (SYSLOG: $QV_SYSLOG)
    machine.py start-agent PID RECORD          a polkit agent for PID that
                                            dismisses each prompt, left
                                            running; prints its pid

Exit status 2 with a one-line reason for a request that cannot be met.
Runs inside the Debian 11 root too: Python 3.9.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
AGENT = os.path.join(HERE, "..", "sandbox", "polkit", "dismissing_agent.py")
RESULTS = ("YES", "NO", "AUTH_SELF", "AUTH_SELF_KEEP", "AUTH_ADMIN", "AUTH_ADMIN_KEEP")
EXEC_ACTION = "org.freedesktop.policykit.exec"
# The wizard's own action, for its root program where the package put it
# (QV_POLKIT_ACTION in CMakeLists.txt).
WIZARD_ACTION = "ru.quenvar.QuenvarMaster.install"
BROWSER_ACTION = "ru.quenvar.QuenvarMaster.install-browser"
ACTIONS = (EXEC_ACTION, WIZARD_ACTION, BROWSER_ACTION)


class Refused(Exception):
    """A request that cannot be met; its text is the reason."""


def wait_for(condition, seconds, what):
    """Returns the condition's first true value; raises TimeoutError naming
    what it waited for when none comes in time."""
    deadline = time.monotonic() + seconds
    while True:
        found = condition()
        if found:
            return found
        if time.monotonic() >= deadline:
            raise TimeoutError(f"waited {seconds} s for {what}")
        time.sleep(0.2)


# ---------------------------------------------------------------- polkit

def _hold_text(hold):
    if not hold:
        return ""
    wait = f"for i in $(seq 90); do [ -e {shlex.quote(hold)} ] && break; sleep 0.1; done"
    return f"  polkit.spawn([\"/bin/sh\", \"-c\", {json.dumps(wait)}]);\n"


def _rules_text(user, command, result, otherwise, hold=None):
    actions = json.dumps(list(ACTIONS))
    if command is None or command == "":
        return ("polkit.addRule(function(action, subject) {\n"
                f"  if ({actions}.indexOf(action.id) >= 0 && subject.user == {json.dumps(user)})"
                f" return polkit.Result.{result};\n"
                "});\n")
    return ("polkit.addRule(function(action, subject) {\n"
            f"  if ({actions}.indexOf(action.id) < 0 || subject.user != {json.dumps(user)})"
            " return polkit.Result.NOT_HANDLED;\n"
            f'  if (action.lookup("command_line").indexOf({json.dumps(command)}) < 0)'
            f" return polkit.Result.{otherwise};\n"
            + _hold_text(hold) +
            f"  return polkit.Result.{result};\n"
            "});\n")


# The wizard's root programs, each its own action's only command: a .pkla
# file answers them apart by the action.
ACTION_OF_PROGRAM = {"qvmaster-root-install": WIZARD_ACTION, "qvmaster-root-browser": BROWSER_ACTION}


def _pkla_section(title, user, actions, result):
    answer = result.lower()
    return (f"[{title}]\n"
            f"Identity=unix-user:{user}\n"
            f"Action={';'.join(actions)}\n"
            f"ResultAny={answer}\nResultInactive={answer}\nResultActive={answer}\n")


def _pkla_text(user, command, result, otherwise):
    if not command:
        return _pkla_section("Quenvar Master sandbox", user, ACTIONS, result)
    chosen = ACTION_OF_PROGRAM[command]
    return (_pkla_section("Quenvar Master sandbox: the rest", user, [a for a in ACTIONS if a != chosen], otherwise)
            + "\n" + _pkla_section(f"Quenvar Master sandbox: {command}", user, [chosen], result))


def polkit_rules(system_root, user, command=None, result="YES", otherwise="YES", hold=None):
    """Writes the rules for pkexec as the system under `system_root` reads
    them; returns the path written. `command` None: `result` for every
    command line; else `result` for those containing it, `otherwise` for
    the rest (in a .pkla file, only a root program's name, answered by its
    action); with `hold`, that answer waits for the file `hold`."""
    for answer in (result, otherwise):
        if answer not in RESULTS:
            raise Refused(f"{answer!r} is not one of polkit's results ({', '.join(RESULTS)})")
    etc = os.path.join(system_root, "etc", "polkit-1")
    if os.path.isdir(os.path.join(etc, "rules.d")):
        path = os.path.join(etc, "rules.d", "50-qvsandbox.rules")
        text = _rules_text(user, command, result, otherwise, hold)
    else:
        if (command and command not in ACTION_OF_PROGRAM) or hold:
            raise Refused(f"a .pkla file (polkit 0.105) cannot answer the command lines containing {command!r} "
                          "apart from the others")
        path = os.path.join(etc, "localauthority", "50-local.d", "50-qvsandbox.pkla")
        text = _pkla_text(user, command, result, otherwise)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return path


# ---------------------------------------------------------------- the service's routes

def _edit_routes(routes_file, edit):
    with open(routes_file, encoding="utf-8") as source:
        routes = json.load(source)
    edit(routes)
    with open(routes_file, "w", encoding="utf-8") as out:
        json.dump(routes, out, indent=1)


def route(routes_file, path, answer):
    """The service answers `path` as `answer` says (https_service.py)."""
    _edit_routes(routes_file, lambda routes: routes.__setitem__(path, answer))


def route_query(routes_file, path, key, value):
    """One query field of the answer for `path`, the rest as it was."""
    def edit(routes):
        if path not in routes:
            raise Refused(f"the routes file has no route {path}")
        routes[path].setdefault("query", {})[key] = value
    _edit_routes(routes_file, edit)


# ---------------------------------------------------------------- what the machine holds

def package_version(name):
    """The installed version of a package, or "" where it is not installed."""
    query = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", name],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
    prefix = "install ok installed "
    return query.stdout[len(prefix):] if query.returncode == 0 and query.stdout.startswith(prefix) else ""


EXECUTED = re.compile(r"pkexec\[\d+\]: [^:]*: Executing command .*\[COMMAND=(.*)\]$")


def root_commands(syslog=None):
    """What pkexec ran as root, by its own account in the system log."""
    commands = []
    with open(syslog or os.environ["QV_SYSLOG"], encoding="utf-8", errors="replace") as record:
        for line in record:
            found = EXECUTED.search(line.rstrip("\n"))
            if found:
                commands.append(found.group(1))
    return commands


# ---------------------------------------------------------------- processes

def connected_sockets(pid):
    """The paths of the listening Unix sockets that the process `pid` is
    connected to, as ss(8) pairs the two ends; servers in another network
    namespace are out of its sight."""
    rows = [line.split() for line in subprocess.run(["ss", "--unix", "--processes", "--numeric", "--no-header"],
                                                    capture_output=True, text=True, check=True).stdout.splitlines()]
    # A row: kind, state, two queues, the local path (or *) and inode, the
    # peer's path and inode, the processes.
    path_of = {row[5]: row[4] for row in rows if len(row) >= 8}
    mine = [row for row in rows if len(row) >= 9 and f"pid={pid}," in row[8]]
    return {path_of[row[7]] for row in mine if path_of.get(row[7], "*") != "*"}


# ---------------------------------------------------------------- a polkit agent

def start_dismissing_agent(pid, record, detached=False):
    """A polkit agent for the process `pid` whose user dismisses each
    prompt, recorded in `record`; returns it once registered. Detached, it
    outlives the caller in a session of its own."""
    out = record + ".out"
    with open(out, "w", encoding="utf-8") as sink:
        agent = subprocess.Popen([AGENT, str(pid), record], stdin=subprocess.DEVNULL, stdout=sink,
                                 stderr=subprocess.STDOUT, start_new_session=detached)

    def registered():
        with open(out, encoding="utf-8", errors="replace") as said:
            text = said.read()
        if "registered" not in text and agent.poll() is not None:
            raise RuntimeError(f"the polkit agent ended with status {agent.returncode}: {text.strip()}")
        return "registered" in text
    try:
        wait_for(registered, 10, "the polkit agent to register")
    except BaseException:
        agent.kill()
        agent.wait()
        raise
    return agent


def stop(process):
    process.terminate()
    process.wait()


# ---------------------------------------------------------------- the command line

def main(argv):
    usage = __doc__.split("\n\n")[1]
    if not argv:
        print(usage, file=sys.stderr)
        return 2
    verb, args = argv[0], argv[1:]
    try:
        if verb == "polkit-rules" and len(args) in (2, 4, 5, 6):
            # Left out: OTHERWISE is YES, and nothing is held.
            command, result, otherwise, hold = (args[2:] + [None] * 4)[:4] if len(args) > 2 else (None,) * 4
            print(polkit_rules(args[0], args[1], command, result or "YES", otherwise or "YES", hold))
        elif verb == "route" and len(args) == 3:
            route(args[0], args[1], json.loads(args[2]))
        elif verb == "route-query" and len(args) == 4:
            route_query(*args)
        elif verb == "package-version" and len(args) == 1:
            print(package_version(args[0]))
        elif verb == "root-commands" and len(args) <= 1:
            for command in root_commands(*args):
                print(command)
        elif verb == "start-agent" and len(args) == 2:
            print(start_dismissing_agent(int(args[0]), args[1], detached=True).pid)
        else:
            print(usage, file=sys.stderr)
            return 2
    except (Refused, ValueError) as refusal:
        print(f"machine.py {verb}: {refusal}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
