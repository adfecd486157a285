#!/usr/bin/python3
"""machine.py's command line as the sandbox and the whole runs call it: the
polkit rules in each form, the refusals, the routes file's edits and the
reading of pkexec's record."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

MACHINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "machine.py")


def machine(*args):
    return subprocess.run([sys.executable, MACHINE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True)


class PolkitRulesTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = scratch.name

    def with_rules_d(self):
        os.makedirs(os.path.join(self.root, "etc", "polkit-1", "rules.d"))

    def written(self, run):
        self.assertEqual(run.returncode, 0, run.stderr)
        path = run.stdout.strip()
        self.assertTrue(path.startswith(self.root + "/"), path)
        with open(path, encoding="utf-8") as rules:
            return path, rules.read()

    def test_javascript_rules(self):
        self.with_rules_d()
        # (arguments after USER, what the rules say)
        cases = [
            ([], ['["org.freedesktop.policykit.exec", "ru.quenvar.QuenvarMaster.install", '
                  '"ru.quenvar.QuenvarMaster.install-browser"].indexOf(action.id) >= 0 '
                  '&& subject.user == "anna"', "return polkit.Result.YES;"]),
            (["install-csp", "NO"], ['if (action.lookup("command_line").indexOf("install-csp") < 0) '
                                     "return polkit.Result.YES;", 'subject.user != "anna"',
                                     "return polkit.Result.NO;"]),
            (["install-csp", "YES", "NO"], ["< 0) return polkit.Result.NO;", "return polkit.Result.YES;"]),
            # Held: the answer waits for the file, as for a person reading.
            (["install-csp", "YES", "YES", "/tmp/read it"],
             ['polkit.spawn(["/bin/sh", "-c", "for i in $(seq 90); do [ -e \'/tmp/read it\' ] && break; sleep 0.1; done"]);']),
            # No command: the answer for every command.
            (["", "AUTH_ADMIN"], ["return polkit.Result.AUTH_ADMIN;"]),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                path, text = self.written(machine("polkit-rules", self.root, "anna", *args))
                self.assertEqual(path, os.path.join(self.root, "etc/polkit-1/rules.d/50-qvsandbox.rules"))
                for line in said:
                    self.assertIn(line, text)
                self.assertEqual("command_line" in text, bool(args and args[0]), text)
                # Only a HOLD holds the answer back.
                self.assertEqual("polkit.spawn" in text, len(args) > 3, text)

    def test_pkla_where_the_system_has_no_rules_directory(self):
        path, text = self.written(machine("polkit-rules", self.root, "anna"))
        self.assertEqual(path, os.path.join(self.root, "etc/polkit-1/localauthority/50-local.d/50-qvsandbox.pkla"))
        self.assertEqual(text, "[Quenvar Master sandbox]\nIdentity=unix-user:anna\n"
                               "Action=org.freedesktop.policykit.exec;ru.quenvar.QuenvarMaster.install;"
                               "ru.quenvar.QuenvarMaster.install-browser\n"
                               "ResultAny=yes\nResultInactive=yes\nResultActive=yes\n")
        _, text = self.written(machine("polkit-rules", self.root, "anna", "", "NO"))
        self.assertIn("ResultAny=no\nResultInactive=no\nResultActive=no\n", text)

    def test_pkla_tells_the_root_programs_apart_by_their_actions(self):
        _, text = self.written(machine("polkit-rules", self.root, "anna", "qvmaster-root-install", "YES", "AUTH_ADMIN"))
        self.assertEqual(text, "[Quenvar Master sandbox: the rest]\nIdentity=unix-user:anna\n"
                               "Action=org.freedesktop.policykit.exec;ru.quenvar.QuenvarMaster.install-browser\n"
                               "ResultAny=auth_admin\nResultInactive=auth_admin\nResultActive=auth_admin\n\n"
                               "[Quenvar Master sandbox: qvmaster-root-install]\nIdentity=unix-user:anna\n"
                               "Action=ru.quenvar.QuenvarMaster.install\n"
                               "ResultAny=yes\nResultInactive=yes\nResultActive=yes\n")

    def test_pkla_cannot_tell_other_commands_apart(self):
        run = machine("polkit-rules", self.root, "anna", "install-csp", "NO")
        self.assertEqual(run.returncode, 2)
        self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
        self.assertIn(".pkla", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "etc")))

    def test_an_unknown_result_is_refused(self):
        self.with_rules_d()
        run = machine("polkit-rules", self.root, "anna", "install-csp", "MAYBE")
        self.assertEqual(run.returncode, 2)
        self.assertIn("MAYBE", run.stderr)


class RoutesTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.routes = os.path.join(scratch.name, "routes.json")
        with open(self.routes, "w", encoding="utf-8") as out:
            json.dump({"/a": {"query": {"version": "1", "link": "https://x/demo/one.tgz"}}}, out)

    def read(self):
        with open(self.routes, encoding="utf-8") as source:
            return json.load(source)

    def test_route_sets_one_answer_and_keeps_the_others(self):
        self.assertEqual(machine("route", self.routes, "/b", '{"path": "/nowhere"}').returncode, 0)
        self.assertEqual(self.read(), {"/a": {"query": {"version": "1", "link": "https://x/demo/one.tgz"}},
                                       "/b": {"path": "/nowhere"}})

    def test_route_query_changes_one_field(self):
        self.assertEqual(machine("route-query", self.routes, "/a", "link", "https://x/demo/two.tgz").returncode, 0)
        self.assertEqual(self.read(), {"/a": {"query": {"version": "1", "link": "https://x/demo/two.tgz"}}})

    def test_a_route_that_is_not_there_is_refused(self):
        run = machine("route-query", self.routes, "/c", "link", "x")
        self.assertEqual(run.returncode, 2)
        self.assertIn("/c", run.stderr)

    def test_an_answer_that_is_not_json_is_refused(self):
        self.assertEqual(machine("route", self.routes, "/b", "{path").returncode, 2)


class RootCommandsTest(unittest.TestCase):
    def test_reads_pkexec_record_only(self):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as log:
            log.write("<86>Dec 16 20:00:00 pkexec[41]: anna: Executing command [USER=root] [TARGET_USER=root] "
                      "[COMMAND=/home/anna/x/install.sh --yes kc1]\n"
                      "<86>Dec 16 20:00:01 sudo[42]: anna: Executing command [COMMAND=/bin/true]\n"
                      "<86>Dec 16 20:00:02 pkexec[43]: anna: Error executing command as another user: Not authorized\n"
                      "<86>Dec 16 20:00:03 pkexec[44]: anna: Executing command [USER=root] "
                      "[COMMAND=/usr/bin/apt-get install -y ./b.deb]\n")
        self.addCleanup(os.remove, log.name)
        run = machine("root-commands", log.name)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "/home/anna/x/install.sh --yes kc1\n/usr/bin/apt-get install -y ./b.deb\n")


class UsageTest(unittest.TestCase):
    def test_a_wrong_call_says_how(self):
        for args in ([], ["polkit-rules", "/"], ["no-such-thing"]):
            with self.subTest(args=args):
                run = machine(*args)
                self.assertEqual(run.returncode, 2)
                self.assertIn("polkit-rules SYSTEM_ROOT USER", run.stderr)


if __name__ == "__main__":
    unittest.main()
